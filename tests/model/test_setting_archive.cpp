#include "model/SettingArchive.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lumivo {
namespace {

namespace fs = std::filesystem;

// A private folder for the test's files, removed afterwards.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "lumivo-archive-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path file(const std::string& name) const { return dir_ / name; }
    void writeText(const fs::path& path, const std::string& text) const {
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path dir_;
};

std::string plistWithBody(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>" +
           body + "</dict></plist>\n";
}

// A record that uses every kind, odd floats and a text that needs escaping.
SettingObject variedRecord() {
    SettingObject s;
    s.setDateString(BoxedValue::ofString("Feb-03-2024 09:07:5 PM"));
    s.setStrPresetTitle(BoxedValue::ofString("Tom & Jerry <\"quoted\"> Ünïcode"));
    s.setSoftnessAmmount(BoxedValue::ofFloat(0.1f));
    s.setExposureAmmount(BoxedValue::ofFloat(-123456.789f));
    s.setGlowAmmount(BoxedValue::ofFloat(1e-7f));
    s.setColorFilterMode(BoxedValue::ofInteger(-7));
    s.setTempAmount(BoxedValue::ofInt(-100));
    s.setTintAmount(BoxedValue::ofInteger(1LL << 40));
    s.setApplyContrastCorrection(BoxedValue::ofBool(true));
    s.setVignetteSizeAmmount(std::nullopt);
    return s;
}

TEST(SettingArchive, WritesEachFieldAsAOneEntryDictionaryNamingItsKind) {
    const std::string xml = encodeSettingObject(SettingObject());
    EXPECT_NE(xml.find("<key>saturateAmmount</key>\n\t<dict>\n\t\t<key>int</key>\n\t\t<integer>50"
                       "</integer>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<key>colorFilterMode</key>\n\t<dict>\n\t\t<key>integer</key>"),
              std::string::npos);
    EXPECT_NE(xml.find("<key>applyHDR</key>\n\t<dict>\n\t\t<key>bool</key>\n\t\t<true/>"),
              std::string::npos);
    EXPECT_NE(xml.find("<key>strPresetTitle</key>\n\t<dict>\n\t\t<key>string</key>"),
              std::string::npos);
    EXPECT_NE(xml.find("<key>HdrAmount</key>\n\t<dict>\n\t\t<key>float</key>\n\t\t<real>15"),
              std::string::npos);
    // An absent field has no key at all.
    EXPECT_EQ(xml.find("dateString"), std::string::npos);
    // Keys follow the archive order: the title comes before the switches.
    EXPECT_LT(xml.find("strPresetTitle"), xml.find("applyHDR"));
    EXPECT_LT(xml.find("HdrAmount"), xml.find("colorFilterMode"));
}

TEST(SettingArchive, RoundTripKeepsValuesKindsAndAbsenceInBothFormats) {
    for (PlistFormat format : {PlistFormat::Xml, PlistFormat::Binary}) {
        SCOPED_TRACE(format == PlistFormat::Xml ? "xml" : "binary");
        for (const SettingObject& record :
             {SettingObject(), SettingObject::bare(), variedRecord()}) {
            const SettingObject back =
                decodeSettingObject(encodeSettingObject(record, format), "memory");
            EXPECT_EQ(back, record);
        }
        const SettingObject back =
            decodeSettingObject(encodeSettingObject(SettingObject(), format), "memory");
        EXPECT_EQ(back.saturateAmmount()->kind(), BoxKind::Int);
        EXPECT_EQ(back.colorFilterMode()->kind(), BoxKind::Integer);
        EXPECT_FALSE(back.dateString().has_value());
    }
}

TEST(SettingArchive, MissingKeysStayAbsentAndReadAsZeroNotAsDefaults) {
    const SettingObject s = decodeSettingObject(
        plistWithBody("<key>tintAmount</key><dict><key>float</key><real>2.5</real></dict>"),
        "hand.plist");
    EXPECT_EQ(s.tintAmount(), BoxedValue::ofFloat(2.5f));
    EXPECT_FALSE(s.saturateAmmount().has_value());
    EXPECT_EQ(floatValue(s.saturateAmmount()), 0.0f);
    EXPECT_EQ(floatValue(s.highlightAmmount()), 0.0f);
}

TEST(SettingArchive, UnknownKeysAreIgnoredAndFloatsAcceptWholeNumbers) {
    const SettingObject s = decodeSettingObject(
        plistWithBody(
            "<key>someFutureSetting</key><string>whatever</string>"
            "<key>shadowAmmount</key><dict><key>float</key><integer>-20</integer></dict>"),
        "hand.plist");
    EXPECT_EQ(s.shadowAmmount(), BoxedValue::ofFloat(-20.0f));
}

TEST(SettingArchive, WrongShapesNameTheFileAndTheKey) {
    struct Case {
        const char* body;
        const char* key;
    };
    const Case cases[] = {
        {"<key>tintAmount</key><real>3</real>", "tintAmount"},
        {"<key>tintAmount</key><dict/>", "tintAmount"},
        {"<key>tintAmount</key><dict><key>float</key><real>1</real><key>int</key><integer>1"
         "</integer></dict>",
         "tintAmount"},
        {"<key>tintAmount</key><dict><key>double</key><real>1</real></dict>", "tintAmount"},
        {"<key>tintAmount</key><dict><key>float</key><string>1</string></dict>", "tintAmount"},
        {"<key>tintAmount</key><dict><key>float</key><real>nan</real></dict>", "tintAmount"},
        {"<key>tintAmount</key><dict><key>float</key><real>1e300</real></dict>", "tintAmount"},
        {"<key>saturateAmmount</key><dict><key>int</key><real>50.5</real></dict>",
         "saturateAmmount"},
        {"<key>saturateAmmount</key><dict><key>int</key><integer>3000000000</integer></dict>",
         "saturateAmmount"},
        {"<key>applyHDR</key><dict><key>bool</key><integer>1</integer></dict>", "applyHDR"},
        {"<key>hueAmmount</key><dict><key>string</key><string>5</string></dict>", "hueAmmount"},
        {"<key>dateString</key><dict><key>float</key><real>5</real></dict>", "dateString"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        try {
            decodeSettingObject(plistWithBody(c.body), "/some/dir/look.plist");
            ADD_FAILURE() << "accepted";
        } catch (const SettingsFileError& e) {
            EXPECT_EQ(e.source(), "/some/dir/look.plist");
            EXPECT_EQ(e.key(), c.key);
            const std::string what = e.what();
            EXPECT_NE(what.find("/some/dir/look.plist"), std::string::npos) << what;
            EXPECT_NE(what.find(c.key), std::string::npos) << what;
        }
    }
}

TEST(SettingArchive, DataThatIsNotASettingsDictionaryIsRefused) {
    const std::string cases[] = {
        "",
        "hello, world",
        std::string("bplist00\x01\x02\x03", 11),
        "<?xml version=\"1.0\"?><plist><dict><key>a</key>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>1</integer></array>"
        "</plist>",
    };
    for (const std::string& data : cases) {
        SCOPED_TRACE(data);
        try {
            decodeSettingObject(data, "bad.plist");
            ADD_FAILURE() << "accepted";
        } catch (const SettingsFileError& e) {
            EXPECT_EQ(e.source(), "bad.plist");
            EXPECT_EQ(e.key(), "");
        }
    }
}

TEST(SettingArchive, ActionObjectWrapsItsRecordUnderSettingObj) {
    ActionObject entry(variedRecord());
    const std::string xml = encodeActionObject(entry);
    EXPECT_NE(xml.find("<key>settingObj</key>"), std::string::npos);
    for (PlistFormat format : {PlistFormat::Xml, PlistFormat::Binary})
        EXPECT_EQ(decodeActionObject(encodeActionObject(entry, format), "entry"), entry);

    // An entry without a record writes no key and reads back without one.
    const std::string empty = encodeActionObject(ActionObject());
    EXPECT_EQ(empty.find("settingObj"), std::string::npos);
    EXPECT_FALSE(decodeActionObject(empty, "entry").settingObj().has_value());
    EXPECT_FALSE(decodeActionObject(plistWithBody(""), "entry").settingObj().has_value());
}

TEST(SettingArchive, ActionObjectErrorsNameTheKeyInsideTheRecord) {
    try {
        decodeActionObject(plistWithBody("<key>settingObj</key><dict><key>glowAmmount</key>"
                                         "<string>1</string></dict>"),
                           "entry.plist");
        ADD_FAILURE() << "accepted";
    } catch (const SettingsFileError& e) {
        EXPECT_EQ(e.key(), "settingObj/glowAmmount");
    }
    EXPECT_THROW(
        decodeActionObject(plistWithBody("<key>settingObj</key><string>x</string>"), "entry.plist"),
        SettingsFileError);
}

TEST(SettingArchive, NonFiniteFloatsAreNotWritten) {
    SettingObject s;
    s.setGammaAmount(BoxedValue::ofFloat(std::numeric_limits<float>::infinity()));
    try {
        encodeSettingObject(s);
        ADD_FAILURE() << "accepted";
    } catch (const SettingsFileError& e) {
        EXPECT_EQ(e.key(), "gammaAmount");
    }
}

TEST_F(SettingsFileTest, FilesRoundTripAndBinaryFilesAreRead) {
    const fs::path xmlPath = file("look.plist");
    const fs::path binPath = file("look.bplist");
    writeSettingObjectFile(xmlPath, variedRecord());
    writeSettingObjectFile(binPath, variedRecord(), PlistFormat::Binary);
    EXPECT_EQ(readSettingObjectFile(xmlPath), variedRecord());
    EXPECT_EQ(readSettingObjectFile(binPath), variedRecord());

    const fs::path entryPath = file("entry.plist");
    writeActionObjectFile(entryPath, ActionObject(variedRecord()));
    EXPECT_EQ(readActionObjectFile(entryPath), ActionObject(variedRecord()));

    // No temporary files are left beside the targets.
    int count = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_))
        ++count;
    EXPECT_EQ(count, 3);
}

TEST_F(SettingsFileTest, AFailedWriteKeepsTheOldFile) {
    const fs::path path = file("look.plist");
    writeSettingObjectFile(path, SettingObject());
    ::chmod(path.c_str(), 0640);
    SettingObject bad;
    bad.setHueAmmount(BoxedValue::ofFloat(std::numeric_limits<float>::quiet_NaN()));
    try {
        writeSettingObjectFile(path, bad);
        ADD_FAILURE() << "accepted";
    } catch (const SettingsFileError& e) {
        EXPECT_EQ(e.source(), path.string());
        EXPECT_EQ(e.key(), "hueAmmount");
    }
    EXPECT_EQ(readSettingObjectFile(path), SettingObject());

    // Overwriting keeps the file's permissions.
    writeSettingObjectFile(path, variedRecord());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A folder that does not exist cannot be written into, and nothing appears.
    EXPECT_THROW(writeSettingObjectFile(file("missing/look.plist"), SettingObject()),
                 SettingsFileError);
    EXPECT_FALSE(fs::exists(file("missing")));
}

TEST_F(SettingsFileTest, UnreadableFilesGiveErrorsNamingThem) {
    const fs::path garbage = file("photo.jpg");
    writeText(garbage, "\xff\xd8\xff\xe0 definitely not a plist");
    const fs::path paths[] = {garbage, file("absent.plist"), dir_};
    for (const fs::path& p : paths) {
        SCOPED_TRACE(p.string());
        try {
            readSettingObjectFile(p);
            ADD_FAILURE() << "accepted";
        } catch (const SettingsFileError& e) {
            EXPECT_EQ(e.source(), p.string());
            EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos);
        }
    }
}

} // namespace
} // namespace lumivo
