// lumivo-photos-host --apply against lumivo-cli, both run as programs: for the
// same photo and settings they write the same bytes, and each reads the photo
// from one opening of the file.
#include "model/PanelValues.h"
#include "model/SettingArchive.h"
#include "tests/support/GradientPhoto.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

namespace lumivo::extension {
namespace {

class HostAndCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QDir(dir_.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(dir_.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // A photo without metadata: lumivo-cli copies a photo's metadata (and its
    // resolution) into its output, the extension's JPEG carries none, so only
    // a photo without any gives both programs the same bytes to write.
    QString writePhoto(const QString& name) const {
        const QString photo = path(name);
        cv::imwrite(photo.toStdString(), test::gradientPhoto(90, 60));
        return photo;
    }

    struct Run {
        int code = -1;
        QString errors;
    };

    // Runs `program` with `args`, under `wrapper` (strace, say) when one is given.
    Run run(const QString& program, QStringList args, const QStringList& wrapper = {}) const {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.remove(QStringLiteral("LUMIVO_PHOTOS_EXTENSION"));
        process.setProcessEnvironment(env);
        if (!wrapper.isEmpty()) {
            args.prepend(program);
            args = wrapper.mid(1) + args;
        }
        process.start(wrapper.isEmpty() ? program : wrapper.front(), args);
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromLocal8Bit(process.readAllStandardError())};
    }

    // The two programs' command lines for one photo, output and settings file ("" for none).
    static QStringList cliArgs(const QString& photo, const QString& output,
                               const QString& settings) {
        QStringList args = {QStringLiteral("--overwrite"), QStringLiteral("-o"), output};
        if (!settings.isEmpty()) {
            args << QStringLiteral("--settings") << settings;
        }
        return args << photo;
    }
    static QStringList hostArgs(const QString& photo, const QString& output,
                                const QString& settings) {
        QStringList args = {QStringLiteral("--apply"), QStringLiteral("--input"), photo,
                            QStringLiteral("--output"), output};
        if (!settings.isEmpty()) {
            args << QStringLiteral("--settings") << settings;
        }
        return args;
    }

    static QByteArray bytesOf(const QString& file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
};

TEST_F(HostAndCliTest, ApplyWritesTheBytesOfTheCommandLine) {
    const QString photo = writePhoto(QStringLiteral("photo.png"));
    // Every value named, several moved from the load values (the engine's
    // contrast step and a higher level among them).
    SettingObject moved = createPresetObjectFromSettingWithTitle(panelLoadValues(), "", "");
    moved.setField(SettingField::HdrAmount, BoxedValue::ofFloat(45.0F));
    moved.setField(SettingField::applyContrastCorrection, BoxedValue::ofBool(true));
    moved.setField(SettingField::exposureAmmount, BoxedValue::ofFloat(0.4F));
    moved.setField(SettingField::saturateAmmount, BoxedValue::ofFloat(70.0F));
    moved.setField(SettingField::tempAmount, BoxedValue::ofFloat(-15.0F));
    moved.setField(SettingField::glowAmmount, BoxedValue::ofFloat(30.0F));
    moved.setField(SettingField::vignetteAmount, BoxedValue::ofFloat(40.0F));
    moved.setField(SettingField::blueColorAmmountSaturation, BoxedValue::ofFloat(25.0F));
    writeSettingObjectFile(path(QStringLiteral("moved.plist")).toStdString(), moved);
    // A file that names a few values only: the others are read as 0 by both.
    QFile partial(path(QStringLiteral("partial.plist")));
    ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
    partial.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>saturateAmmount</key><dict><key>int</key><integer>80</integer></dict>
<key>highlightAmmount</key><dict><key>int</key><integer>100</integer></dict>
<key>applyColorCorrection</key><dict><key>bool</key><true/></dict>
</dict></plist>
)");
    partial.close();

    struct Case {
        const char* name;
        QString settings;
    };
    QByteArray previous;
    for (const Case& c :
         {Case{"load values", QString()},
          Case{"settings file with every value", path(QStringLiteral("moved.plist"))},
          Case{"settings file with a few values", path(QStringLiteral("partial.plist"))}}) {
        SCOPED_TRACE(c.name);
        const QString fromCli = path(QStringLiteral("cli.jpg"));
        const QString fromHost = path(QStringLiteral("host.jpg"));
        const Run cli = run(QStringLiteral(LUMIVO_CLI), cliArgs(photo, fromCli, c.settings));
        ASSERT_EQ(cli.code, 0) << cli.errors.toStdString();
        const Run host =
            run(QStringLiteral(LUMIVO_PHOTOS_HOST), hostArgs(photo, fromHost, c.settings));
        ASSERT_EQ(host.code, 0) << host.errors.toStdString();
        const QByteArray expected = bytesOf(fromCli);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_TRUE(bytesOf(fromHost) == expected);
        // Each case renders something else: the settings reach both programs.
        EXPECT_FALSE(expected == previous);
        previous = expected;
    }
}

// Counted with strace over every thread of each program; skipped where
// strace is missing or may not trace.
TEST_F(HostAndCliTest, EachProgramOpensThePhotoOnce) {
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty()) {
        GTEST_SKIP() << "strace is not installed";
    }
    const QString trace = path(QStringLiteral("trace.txt"));
    const QStringList wrapper = {strace,
                                 QStringLiteral("-f"),
                                 QStringLiteral("-qq"),
                                 QStringLiteral("-e"),
                                 QStringLiteral("trace=open,openat,openat2"),
                                 QStringLiteral("-o"),
                                 trace};
    if (run(QStringLiteral("true"), {}, wrapper).code != 0) {
        GTEST_SKIP() << "strace cannot trace here (ptrace is not permitted)";
    }
    const auto opensOf = [&trace](const QString& photo) {
        const QList<QByteArray> lines = bytesOf(trace).split('\n');
        const QByteArray quoted = '"' + photo.toUtf8() + '"';
        return std::count_if(lines.begin(), lines.end(),
                             [&](const QByteArray& line) { return line.contains(quoted); });
    };
    for (const char* name : {"photo.jpg", "photo.png"}) {
        SCOPED_TRACE(name);
        const QString photo = writePhoto(QString::fromLatin1(name));
        const Run cli = run(QStringLiteral(LUMIVO_CLI),
                            cliArgs(photo, path(QStringLiteral("cli.jpg")), QString()), wrapper);
        ASSERT_EQ(cli.code, 0) << cli.errors.toStdString();
        EXPECT_EQ(opensOf(photo), 1) << "lumivo-cli";
        const Run host = run(QStringLiteral(LUMIVO_PHOTOS_HOST),
                             hostArgs(photo, path(QStringLiteral("host.jpg")), QString()), wrapper);
        ASSERT_EQ(host.code, 0) << host.errors.toStdString();
        EXPECT_EQ(opensOf(photo), 1) << "lumivo-photos-host --apply";
    }
}

} // namespace
} // namespace lumivo::extension
