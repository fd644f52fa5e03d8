// lumivo-photos-host as a program: it loads the extension's plug-in, and its
// exit codes and files are what scripts and the GIMP plug-in rely on.
#include "model/PanelValues.h"
#include "model/SettingArchive.h"
#include "photos_extension/AdjustmentArchive.h"
#include "tests/support/ExecProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

    // Runs the host in the test's folder with arguments passed as bytes, as a
    // shell passes them (QProcess would re-encode them).
    Run hostInFolder(const std::vector<std::string>& args) const {
        const std::string folder = QFile::encodeName(dir_.path()).toStdString();
        const std::string errors = folder + "/host-errors.txt";
        const pid_t child = ::fork();
        if (child == 0) {
            if (::chdir(folder.c_str()) != 0) {
                ::_exit(127);
            }
            const int null = ::open("/dev/null", O_RDWR);
            const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
            ::unsetenv("LUMIVO_PHOTOS_EXTENSION");
            test::execProgram(LUMIVO_PHOTOS_HOST, args, folder + "/runtime");
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        std::ifstream in(errors, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::filesystem::remove(errors);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, QString::fromStdString(text.str())};
    }

    // The bytes of a file in the test's folder.
    std::string bytesOf(const std::string& name) const {
        std::ifstream in(QFile::encodeName(dir_.path()).toStdString() + "/" + name,
                         std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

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

// --apply's JPEG, byte for byte, as the host wrote it while it still waited as
// an interactive session does (the start delay, the load sheet's time, the
// engine-rate measurement): skipping those waits leaves the picture alone.
TEST_F(PhotosHostTest, ApplyWritesTheSameBytesAsTheWaitingHostDid) {
    const QDir reference(QStringLiteral(LUMIVO_APPLY_REFERENCE));
    struct Case {
        const char* name;
        bool settings;
        const char* expected;
    };
    for (const Case& c : {Case{"starting values", false, "applied.jpg"},
                          Case{"settings file", true, "applied-with-settings.jpg"}}) {
        SCOPED_TRACE(c.name);
        QStringList args = {QStringLiteral("--apply"), QStringLiteral("--input"),
                            reference.filePath(QStringLiteral("photo.png")),
                            QStringLiteral("--output"), path("out.jpg")};
        if (c.settings) {
            args << QStringLiteral("--settings")
                 << reference.filePath(QStringLiteral("settings.plist"));
        }
        const Run run = host(args);
        ASSERT_EQ(run.code, 0) << run.errors.toStdString();
        QFile expected(reference.filePath(QString::fromLatin1(c.expected)));
        ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
        EXPECT_TRUE(bytesOf("out.jpg") == expected.readAll().toStdString());
    }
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

TEST_F(PhotosHostTest, NeverWritesOverThePhotoOrOneFileTwice) {
    const std::string original = bytesOf("photo.png");
    ASSERT_EQ(::mkfifo(path("pipe").toLocal8Bit().constData(), 0600), 0);
    const std::vector<std::vector<std::string>> cases = {
        {"--output", "out.jpg", "--adjustment-data", "./photo.png"}, {"--output", "./photo.png"},
        {"--output", "out.jpg", "--adjustment-data", "./out.jpg"},   {"--output", "pipe"},
        {"--output", "out.jpg", "--adjustment-data", "pipe"},
    };
    for (std::vector<std::string> args : cases) {
        // Each case starts from the photo as it was.
        std::ofstream(photo_.toStdString(), std::ios::binary) << original;
        QFile::remove(path("out.jpg"));
        args.insert(args.begin(), {"--apply", "--input", "photo.png"});
        const Run run = hostInFolder(args);
        EXPECT_EQ(run.code, 2) << args[4] << ": " << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QString::fromStdString(args.back())))
            << run.errors.toStdString();
        EXPECT_TRUE(bytesOf("photo.png") == original) << args.back() << " replaced the photo";
        EXPECT_FALSE(QFileInfo::exists(path("out.jpg"))) << args.back();
        struct stat st {};
        EXPECT_EQ(::lstat(path("pipe").toLocal8Bit().constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
}

TEST_F(PhotosHostTest, NamesThatAreNotUtf8ReachTheFileSystemAsGiven) {
    const std::string input = "caf\xe9.png";
    const std::string output = "r\xe9sultat.jpg";
    const std::string data = "donn\xe9"
                             "es.plist";
    std::filesystem::copy_file(photo_.toStdString(),
                               QFile::encodeName(dir_.path()).toStdString() + "/" + input);
    const Run run =
        hostInFolder({"--apply", "--input", input, "--output", output, "--adjustment-data", data});
    ASSERT_EQ(run.code, 0) << run.errors.toStdString();
    const std::string written = bytesOf(output);
    const cv::Mat out =
        cv::imdecode(std::vector<uchar>(written.begin(), written.end()), cv::IMREAD_COLOR);
    EXPECT_EQ(out.cols, 90);
    EXPECT_EQ(out.rows, 60);
    EXPECT_FALSE(bytesOf(data).empty());
    const std::string folder = QFile::encodeName(dir_.path()).toStdString();
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename().string().find("\xef\xbf\xbd"), std::string::npos)
            << "a name with a replacement character was written";
    }
    // QTemporaryDir cannot remove names it cannot represent.
    for (const std::string& name : {input, output, data}) {
        std::filesystem::remove(folder + "/" + name);
    }
}

TEST_F(PhotosHostTest, ABadSettingsFileIsNamedAsTheCause) {
    // A property list whose number is a word.
    const QFileInfo bad(path("bad-number.plist"));
    QFile broken(bad.filePath());
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<plist version=\"1.0\"><dict>"
                 "<key>exposureAmmount</key><string>bright</string>"
                 "</dict></plist>\n");
    broken.close();
    const Run run = host({QStringLiteral("--apply"), QStringLiteral("--input"), photo_,
                          QStringLiteral("--output"), path("out.jpg"), QStringLiteral("--settings"),
                          bad.filePath()});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.errors.contains(bad.filePath())) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("settings"))) << run.errors.toStdString();
    EXPECT_FALSE(run.errors.contains(QStringLiteral("photo could not be loaded")))
        << run.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("out.jpg")));
}

} // namespace
} // namespace lumivo::extension
