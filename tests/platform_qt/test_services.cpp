// User defaults, URL opening, the image-type test, bundle resources and the trash test.
#include "platform/qt/BundleResources.h"
#include "platform/qt/ImageType.h"
#include "platform/qt/Trash.h"
#include "platform/qt/UrlOpener.h"
#include "platform/qt/UserDefaults.h"
#include "tests/support/QtAppEnvironment.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

LUMIVO_QT_TEST_APPLICATION(QGuiApplication);

namespace lumivo {
namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) {
            old_ = qgetenv(name);
        }
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (old_) {
            qputenv(name_, *old_);
        } else {
            qunsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// ---- User defaults ---------------------------------------------------------------------

TEST(UserDefaults, MissingValuesReadAsZeroFalseAndEmpty) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("defaults.ini"));
    EXPECT_EQ(defaults.integerForKey(UserDefaults::kAppOpenedCount), 0);
    EXPECT_FALSE(defaults.boolForKey(UserDefaults::kNotShowPromotionWindow));
    EXPECT_EQ(defaults.stringForKey(UserDefaults::kAppVersion), QString());
    EXPECT_FALSE(defaults.hasKey(UserDefaults::kAppVersion));
}

TEST(UserDefaults, ValuesSurviveIntoANewInstance) {
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.ini");
    {
        UserDefaults defaults(path);
        defaults.setInteger(UserDefaults::kAppOpenedCount, 7);
        defaults.setString(UserDefaults::kAppVersion, "1.0.0");
        defaults.setBool(UserDefaults::kNotShowPromotionWindow, true);
        defaults.synchronize();
    }
    UserDefaults again(path);
    EXPECT_EQ(again.integerForKey(UserDefaults::kAppOpenedCount), 7);
    EXPECT_EQ(again.stringForKey(UserDefaults::kAppVersion), "1.0.0");
    EXPECT_TRUE(again.boolForKey(UserDefaults::kNotShowPromotionWindow));
    again.removeKey(UserDefaults::kAppVersion);
    EXPECT_FALSE(again.hasKey(UserDefaults::kAppVersion));
}

TEST(UserDefaults, ATextWhereANumberBelongsReadsAsZero) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("defaults.ini"));
    defaults.setString(UserDefaults::kAppOpenedCount, "many");
    EXPECT_EQ(defaults.integerForKey(UserDefaults::kAppOpenedCount), 0);
}

TEST(UserDefaults, StandardDefaultsCanBeReplaced) {
    QTemporaryDir dir;
    const QString path = dir.filePath("standard.ini");
    UserDefaults::setStandard(std::make_unique<UserDefaults>(path));
    UserDefaults::standard().setInteger(UserDefaults::kAppOpenedCount, 3);
    UserDefaults::standard().synchronize();
    EXPECT_EQ(UserDefaults(path).integerForKey(UserDefaults::kAppOpenedCount), 3);
    UserDefaults::setStandard(nullptr);
}

// ---- URL opening -----------------------------------------------------------------------

TEST(UrlOpener, ReportsTheOpenersAnswerAndRefusesEmptyAddresses) {
    QList<QUrl> opened;
    bool answer = true;
    setURLOpener([&](const QUrl& url) {
        opened << url;
        return answer;
    });
    EXPECT_TRUE(openURL(QUrl("https://example.org/lumivo")));
    answer = false;
    EXPECT_FALSE(openURL(QUrl("https://example.org/store")));
    EXPECT_FALSE(openURL(QUrl()));
    setURLOpener({});
    EXPECT_EQ(opened,
              (QList<QUrl>{QUrl("https://example.org/lumivo"), QUrl("https://example.org/store")}));
}

// ---- Image-type test -------------------------------------------------------------------

TEST(ImageType, JudgesByTheFileNameAlone) {
    struct Case {
        const char* name;
        bool image;
    };
    const Case cases[] = {
        {"/photos/a.jpg", true},  {"/photos/a.JPEG", true}, {"/photos/a.png", true},
        {"/photos/a.tif", true},  {"/photos/a.bmp", true},  {"/photos/a.gif", true},
        {"/photos/a.webp", true}, {"/photos/a.cr2", true},  {"/photos/a.txt", false},
        {"/photos/a.pdf", false}, {"/photos/noext", false}, {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isImageFile(c.name), c.image) << c.name;
    }
}

TEST(ImageType, NeverLooksAtTheContent) {
    QTemporaryDir dir;
    const QString fakePhoto = dir.filePath("notes.jpg");
    const QString realPhotoAsText = dir.filePath("photo.txt");
    writeFile(fakePhoto, "just some text\n");
    QFile::copy(QStringLiteral(LUMIVO_TEST_RESOURCES "/testImage.png"), realPhotoAsText);
    EXPECT_TRUE(isImageFile(fakePhoto));
    EXPECT_FALSE(isImageFile(realPhotoAsText));
}

// ---- Bundle resources ------------------------------------------------------------------

TEST(BundleResources, FindsTheSourceTreeResourcesFromTheBuildTree) {
    const QString dir = resourcesDirectory();
    ASSERT_FALSE(dir.isEmpty());
    EXPECT_TRUE(QFileInfo(dir + "/testImage.png").isFile());
    EXPECT_EQ(pathForResource("testImage", "png"), dir + "/testImage.png");
    EXPECT_EQ(pathForResource("testImage.png", ""), dir + "/testImage.png");
    EXPECT_EQ(pathForResource("noSuchPicture", "png"), QString());
}

TEST(BundleResources, EnvironmentOverrideCountsOnlyWithTheBenchmarkPicture) {
    QTemporaryDir installed;
    writeFile(installed.filePath("testImage.png"), "png");
    writeFile(installed.filePath("images/logo.png"), "png");
    {
        ScopedEnv env("LUMIVO_RESOURCES_DIR", installed.path().toUtf8());
        EXPECT_EQ(resourcesDirectory(), QDir(installed.path()).canonicalPath());
        EXPECT_FALSE(pathForResource("images/logo", "png").isEmpty());
    }
    QTemporaryDir empty;
    ScopedEnv env("LUMIVO_RESOURCES_DIR", empty.path().toUtf8());
    EXPECT_NE(resourcesDirectory(), empty.path());
    EXPECT_FALSE(resourcesDirectory().isEmpty());
}

TEST(BundleResources, NamesCannotLeaveTheResourcesFolder) {
    EXPECT_EQ(pathForResource("../CMakeLists", "txt"), QString());
    EXPECT_EQ(pathForResource("/etc/hostname", ""), QString());
    EXPECT_EQ(pathForResource("", "png"), QString());
}

TEST(BundleResources, NameAndVersion) {
    EXPECT_EQ(bundleName(), "Lumivo");
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(bundleVersion()).hasMatch())
        << bundleVersion().toStdString();
}

// ---- Trash test ------------------------------------------------------------------------

TEST(Trash, FilesInsideTheXdgTrashAreRefused) {
    QTemporaryDir dataHome;
    ScopedEnv env("XDG_DATA_HOME", dataHome.path().toUtf8());
    const QString trash = dataHome.path() + "/Trash";
    EXPECT_EQ(userTrashDirectory(), QDir::cleanPath(trash));
    writeFile(trash + "/files/old.jpg", "x");
    writeFile(dataHome.path() + "/Trash2/photo.jpg", "x");
    writeFile(dataHome.path() + "/Pictures/photo.jpg", "x");

    EXPECT_TRUE(isInUserTrash(trash + "/files/old.jpg"));
    EXPECT_TRUE(isInUserTrash(trash + "/files/gone.jpg")); // need not exist
    EXPECT_TRUE(isInUserTrash(trash));
    EXPECT_FALSE(isInUserTrash(dataHome.path() + "/Trash2/photo.jpg"));
    EXPECT_FALSE(isInUserTrash(dataHome.path() + "/Pictures/photo.jpg"));
    EXPECT_FALSE(isInUserTrash(""));
}

TEST(Trash, LinksAreResolved) {
    QTemporaryDir dataHome;
    ScopedEnv env("XDG_DATA_HOME", dataHome.path().toUtf8());
    writeFile(dataHome.path() + "/Trash/files/old.jpg", "x");
    QTemporaryDir elsewhere;
    const QString link = elsewhere.filePath("link.jpg");
    ASSERT_TRUE(QFile::link(dataHome.path() + "/Trash/files/old.jpg", link));
    EXPECT_TRUE(isInUserTrash(link));
    EXPECT_TRUE(isInUserTrash(dataHome.path() + "/Pictures/../Trash/files/old.jpg"));
}

TEST(Trash, RelativeDataHomeIsIgnoredAndVolumeTrashCounts) {
    ScopedEnv env("XDG_DATA_HOME", "relative/share");
    EXPECT_EQ(userTrashDirectory(), QDir::homePath() + "/.local/share/Trash");
    const QString uid = QString::number(::getuid());
    EXPECT_TRUE(isInUserTrash("/media/stick/.Trash-" + uid + "/files/a.jpg"));
    EXPECT_TRUE(isInUserTrash("/media/stick/.Trash/" + uid + "/files/a.jpg"));
    EXPECT_FALSE(isInUserTrash("/media/stick/.Trash-" + uid + "0/files/a.jpg"));
    EXPECT_FALSE(isInUserTrash("/media/stick/photos/a.jpg"));
}

} // namespace
} // namespace lumivo
