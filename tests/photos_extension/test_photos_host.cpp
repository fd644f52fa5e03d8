// lumivo-photos-host as a program: it loads the extension's plug-in, and its
// exit codes and files are what scripts and the GIMP plug-in rely on.
#include "model/PanelValues.h"
#include "model/SettingArchive.h"
#include "photos_extension/AdjustmentArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

namespace lumivo::extension {
namespace {

class PhotosHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QDir(dir_.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(dir_.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
        cv::Mat bgr(60, 90, CV_8UC3);
        for (int y = 0; y < bgr.rows; ++y) {
            for (int x = 0; x < bgr.cols; ++x) {
                bgr.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(x * 2), uchar(y * 3), 90);
            }
        }
        photo_ = dir_.filePath(QStringLiteral("photo.png"));
        cv::imwrite(photo_.toStdString(), bgr);
    }

    struct Run {
        int code = -1;
        QString errors;
    };

    Run host(const QStringList& args) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
        env.remove(QStringLiteral("LUMIVO_PHOTOS_EXTENSION"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(LUMIVO_PHOTOS_HOST), args);
        if (!process.waitForFinished(120000)) {
            process.kill();
            return {};
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromLocal8Bit(process.readAllStandardError())};
    }

    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir_;
    QString photo_;
};

TEST_F(PhotosHostTest, ApplyWritesTheJpegAndTheAdjustmentData) {
    const Run run = host({QStringLiteral("--apply"), QStringLiteral("--input"), photo_,
                          QStringLiteral("--output"), path("out.jpg"),
                          QStringLiteral("--adjustment-data"), path("adjustment.plist")});
    ASSERT_EQ(run.code, 0) << run.errors.toStdString();
    const cv::Mat out = cv::imread(path("out.jpg").toStdString(), cv::IMREAD_COLOR);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.cols, 90);
    EXPECT_EQ(out.rows, 60);
    QFile record(path("adjustment.plist"));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QByteArray bytes = record.readAll();
    const std::optional<AdjustmentData> data =
        decodeAdjustmentRecord(std::string_view(bytes.constData(), size_t(bytes.size())));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->formatIdentifier, kAdjustmentFormatIdentifier);
    EXPECT_EQ(unarchivedRootString(data->data), QFileInfo(photo_).absoluteFilePath().toStdString());
}

TEST_F(PhotosHostTest, ASettingsFileChangesTheResult) {
    // The load values with a higher exposure (a settings file names every value).
    SettingObject record = createPresetObjectFromSettingWithTitle(panelLoadValues(), "", "");
    record.setField(SettingField::exposureAmmount, BoxedValue::ofFloat(20.0F));
    writeSettingObjectFile(path("settings.plist").toStdString(), record);
    ASSERT_EQ(host({QStringLiteral("--apply"), QStringLiteral("--input"), photo_,
                    QStringLiteral("--output"), path("plain.jpg")})
                  .code,
              0);
    const Run run = host({QStringLiteral("--apply"), QStringLiteral("--input"), photo_,
                          QStringLiteral("--output"), path("brighter.jpg"),
                          QStringLiteral("--settings"), path("settings.plist")});
    ASSERT_EQ(run.code, 0) << run.errors.toStdString();
    const cv::Mat plain = cv::imread(path("plain.jpg").toStdString(), cv::IMREAD_GRAYSCALE);
    const cv::Mat brighter = cv::imread(path("brighter.jpg").toStdString(), cv::IMREAD_GRAYSCALE);
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(brighter.empty());
    EXPECT_GT(cv::mean(brighter)[0], cv::mean(plain)[0] + 10.0);
}

TEST_F(PhotosHostTest, FailuresExitWithoutOutput) {
    QFile bad(path("bad.plist"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a property list");
    bad.close();
    struct Case {
        const char* what;
        QStringList args;
        int code;
    };
    const QString out = path("out.jpg");
    const std::vector<Case> cases = {
        {"no arguments", {}, 2},
        {"no output", {QStringLiteral("--input"), photo_}, 2},
        {"unknown option",
         {QStringLiteral("--input"), photo_, QStringLiteral("--output"), out,
          QStringLiteral("--frobnicate")},
         2},
        {"missing photo",
         {QStringLiteral("--apply"), QStringLiteral("--input"), path("gone.png"),
          QStringLiteral("--output"), out},
         1},
        {"unreadable settings",
         {QStringLiteral("--apply"), QStringLiteral("--input"), photo_, QStringLiteral("--output"),
          out, QStringLiteral("--settings"), path("bad.plist")},
         1},
        {"output folder missing",
         {QStringLiteral("--apply"), QStringLiteral("--input"), photo_, QStringLiteral("--output"),
          path("none/out.jpg")},
         1},
    };
    for (const Case& c : cases) {
        const Run run = host(c.args);
        EXPECT_EQ(run.code, c.code) << c.what << ": " << run.errors.toStdString();
        EXPECT_FALSE(run.errors.isEmpty()) << c.what;
        EXPECT_FALSE(QFileInfo::exists(out)) << c.what;
    }
}

} // namespace
} // namespace lumivo::extension
