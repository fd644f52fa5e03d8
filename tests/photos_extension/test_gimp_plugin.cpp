// GIMP as a real host: GIMP 2.10 in batch mode loads a photo, runs the
// plug-in non-interactively and saves the layer. The result must be the
// stand-in host's --apply output for the same pixels, and the adjustment
// data must be kept as the image's parasite.
//
// GIMP runs with a private profile folder (GIMP2_DIRECTORY) whose plug-ins
// folder holds the freshly built plug-in, so the user's profile is never
// touched. Without gimp-console-2.10 the test is skipped, not passed.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace {

// The layer must hold exactly the host's JPEG as GIMP's own loader decodes it:
// no tolerance. Against OpenCV's decoding of the same JPEG a few levels are
// allowed: two JPEG decoders round the inverse DCT, the chroma upsampling and
// the YCbCr conversion differently (seen: up to 3 levels on this picture).
constexpr double kSameDecoderTolerance = 0.0;
constexpr double kOtherDecoderTolerance = 4.0;

double largestDifference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    double most = 0.0;
    cv::minMaxLoc(difference.reshape(1), nullptr, &most);
    return most;
}

QProcessEnvironment environmentFor(const QTemporaryDir& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GIMP2_DIRECTORY"), dir.filePath(QStringLiteral("gimp-profile")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("LUMIVO_PHOTOS_HOST"), QStringLiteral(LUMIVO_PHOTOS_HOST));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    env.remove(QStringLiteral("DISPLAY"));
    return env;
}

struct Ran {
    int code = -1;
    QString output;
};

Ran runProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {-1, QString::fromLocal8Bit(process.readAll()) + QStringLiteral("\n(timed out)")};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

TEST(GimpPlugIn, EnhancesTheLayerAsTheHostDoesAndKeepsTheAdjustmentData) {
    const QString gimp = QStandardPaths::findExecutable(QStringLiteral("gimp-console-2.10"));
    if (gimp.isEmpty()) {
        GTEST_SKIP() << "gimp-console-2.10 is not installed (Debian package gimp): the GIMP "
                        "plug-in was not tried in GIMP";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("gimp-profile/plug-ins/lumivo-gimp")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("runtime")));
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString plugIn =
        root.filePath(QStringLiteral("gimp-profile/plug-ins/lumivo-gimp/lumivo-gimp"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(LUMIVO_GIMP_PLUGIN), plugIn));
    // GIMP asks every plug-in on its path what it offers the first time it
    // starts with a profile: the path holds only what the test needs (PNG and
    // JPEG files, the batch interpreter and ours), which keeps the start short.
    const QString systemPlugIns = QStringLiteral(LUMIVO_GIMP_SYSTEM_PLUGINS);
    for (const char* name : {"file-png", "file-jpeg", "script-fu"}) {
        ASSERT_TRUE(QFile::link(
            systemPlugIns + QLatin1Char('/') + QLatin1String(name),
            root.filePath(QStringLiteral("gimp-profile/plug-ins/") + QLatin1String(name))))
            << name;
    }
    QFile gimprc(root.filePath(QStringLiteral("gimp-profile/gimprc")));
    ASSERT_TRUE(gimprc.open(QIODevice::WriteOnly));
    gimprc.write(QStringLiteral("(plug-in-path \"%1\")\n")
                     .arg(root.filePath(QStringLiteral("gimp-profile/plug-ins")))
                     .toUtf8());
    gimprc.close();

    cv::Mat photo(72, 108, CV_8UC3);
    for (int y = 0; y < photo.rows; ++y) {
        for (int x = 0; x < photo.cols; ++x) {
            photo.at<cv::Vec3b>(y, x) =
                cv::Vec3b(uchar(40 + x), uchar(30 + 2 * y), uchar((x * y) % 200));
        }
    }
    const QString input = root.filePath(QStringLiteral("photo.png"));
    const QString result = root.filePath(QStringLiteral("gimp-result.png"));
    const QString reference = root.filePath(QStringLiteral("reference.jpg"));
    ASSERT_TRUE(cv::imwrite(input.toStdString(), photo));

    const QString referenceByGimp = root.filePath(QStringLiteral("reference-by-gimp.png"));
    const QProcessEnvironment env = environmentFor(dir);
    const Ran hostRun = runProgram(QStringLiteral(LUMIVO_PHOTOS_HOST),
                                   {QStringLiteral("--apply"), QStringLiteral("--input"), input,
                                    QStringLiteral("--output"), reference},
                                   env);
    ASSERT_EQ(hostRun.code, 0) << hostRun.output.toStdString();

    // The plug-in on the photo's layer, then the host's JPEG through GIMP's own loader.
    const QString script =
        QStringLiteral(
            "(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"%1\" \"%1\")))"
            "       (layer (car (gimp-image-get-active-layer image))))"
            "  (plug-in-lumivo RUN-NONINTERACTIVE image layer)"
            "  (gimp-file-save RUN-NONINTERACTIVE image layer \"%2\" \"%2\")"
            "  (let* ((p (car (gimp-image-get-parasite image \"lumivo-adjustment-data\"))))"
            "    (gimp-message (string-append \"LUMIVO-PARASITE \" (car p) \" \""
            "                                 (substring (caddr p) 0 8)))))"
            "(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"%3\" \"%3\")))"
            "       (layer (car (gimp-image-get-active-layer image))))"
            "  (gimp-file-save RUN-NONINTERACTIVE image layer \"%4\" \"%4\"))")
            .arg(input, result, reference, referenceByGimp);
    const Ran gimpRun = runProgram(
        gimp,
        {QStringLiteral("-i"), QStringLiteral("-d"), QStringLiteral("-f"), QStringLiteral("-c"),
         QStringLiteral("-b"), script, QStringLiteral("-b"), QStringLiteral("(gimp-quit 0)")},
        env);
    ASSERT_EQ(gimpRun.code, 0) << gimpRun.output.toStdString();
    EXPECT_TRUE(
        gimpRun.output.contains(QStringLiteral("LUMIVO-PARASITE lumivo-adjustment-data bplist00")))
        << gimpRun.output.toStdString();

    const cv::Mat fromGimp = cv::imread(result.toStdString(), cv::IMREAD_COLOR);
    const cv::Mat fromHost = cv::imread(reference.toStdString(), cv::IMREAD_COLOR);
    ASSERT_FALSE(fromGimp.empty()) << gimpRun.output.toStdString();
    ASSERT_FALSE(fromHost.empty());
    ASSERT_EQ(fromGimp.size(), photo.size());
    ASSERT_EQ(fromHost.size(), photo.size());
    const cv::Mat hostByGimp = cv::imread(referenceByGimp.toStdString(), cv::IMREAD_COLOR);
    ASSERT_EQ(hostByGimp.size(), photo.size()) << gimpRun.output.toStdString();
    EXPECT_LE(largestDifference(fromGimp, hostByGimp), kSameDecoderTolerance);
    EXPECT_LE(largestDifference(fromGimp, fromHost), kOtherDecoderTolerance);
    cv::Mat difference;
    // And the layer did change: the enhancement is visible against the photo.
    cv::absdiff(fromGimp, photo, difference);
    EXPECT_GT(cv::mean(difference.reshape(1))[0], 3.0);
}

} // namespace
