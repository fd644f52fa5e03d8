// StateOwner: the object that keeps the editor's state outside the editor.
//
// The editor keeps no file records or measured rate of its own: it asks the
// process's one state owner on every access. The application's AppDelegate is
// the owner; in the editing extension the editor itself is. The owner also
// answers the string-table lookup for every user-visible text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumivo {

class PhotoFile;

using PhotoFileRef = std::shared_ptr<PhotoFile>;

class StateOwner {
public:
    virtual ~StateOwner() = default;

    // The loaded photo's own file; null before a photo is loaded.
    virtual PhotoFileRef selectedImageFile() const = 0;
    virtual void setSelectedImageFile(PhotoFileRef file) = 0;

    // The record of the preview's cut (the visible part of the photo at preview
    // size), held in memory: no path, the cut's size and the photo's name.
    virtual PhotoFileRef previewCutFile() const = 0;
    virtual void setPreviewCutFile(PhotoFileRef file) = 0;

    // Measured engine rate in pixels per second; 0 means not measured yet.
    virtual std::int64_t pixelsProcessRate() const = 0;
    virtual void setPixelsProcessRate(std::int64_t rate) = 0;

    // The list holding the loaded photo's record (at most one); empty before a load.
    virtual std::vector<PhotoFileRef> arraySelectedImagesToProcess() const = 0;
    virtual void setArraySelectedImagesToProcess(std::vector<PhotoFileRef> files) = 0;

    // The localised text for an upper-case key of the string table.
    virtual std::string getLocalizedStringForKey(const std::string& key) const = 0;

    // The process's one state owner. The owner registers itself when it is
    // created and clears the registration (passing nullptr) when it goes away;
    // the owner is not owned by the registry.
    static StateOwner* shared();
    static void setShared(StateOwner* owner);
};

// A plain in-memory owner: the editing extension's editor keeps its state in
// one of these, and tests use it to stand in for the application delegate.
class BasicStateOwner : public StateOwner {
public:
    PhotoFileRef selectedImageFile() const override { return selectedImageFile_; }
    void setSelectedImageFile(PhotoFileRef file) override { selectedImageFile_ = std::move(file); }

    PhotoFileRef previewCutFile() const override { return processingFile_; }
    void setPreviewCutFile(PhotoFileRef file) override { processingFile_ = std::move(file); }

    std::int64_t pixelsProcessRate() const override { return pixelsProcessRate_; }
    void setPixelsProcessRate(std::int64_t rate) override { pixelsProcessRate_ = rate; }

    std::vector<PhotoFileRef> arraySelectedImagesToProcess() const override { return images_; }
    void setArraySelectedImagesToProcess(std::vector<PhotoFileRef> files) override {
        images_ = std::move(files);
    }

    // Without a string table the key itself is the text.
    std::string getLocalizedStringForKey(const std::string& key) const override { return key; }

private:
    PhotoFileRef selectedImageFile_;
    PhotoFileRef processingFile_;
    std::int64_t pixelsProcessRate_ = 0;
    std::vector<PhotoFileRef> images_;
};

} // namespace lumivo
