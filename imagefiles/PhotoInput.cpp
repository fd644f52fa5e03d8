#include "imagefiles/PhotoInput.h"

#include "imagefiles/PhotoFile.h"
#include "imagefiles/PhotoFormats.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace lumivo {

namespace {

std::string formatForExtension(const std::string& extension) {
    if (extension.empty()) {
        return "";
    }
    std::string list;
    OIIO::getattribute("extension_list", list);
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        const std::string entry = list.substr(start, end - start);
        start = end + 1;
        const std::size_t colon = entry.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        std::stringstream names(entry.substr(colon + 1));
        for (std::string name; std::getline(names, name, ',');) {
            if (lowercaseAscii(name) == extension) {
                return entry.substr(0, colon);
            }
        }
    }
    return "";
}

std::string firstLine(const std::string& message) {
    std::string line = message.substr(0, message.find('\n'));
    return line.empty() ? std::string("unknown format") : line;
}

std::uint32_t littleEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// The GIF and WebP readers make the whole canvas as they open a file: check
// the size its header declares first. {0, 0} when the header is not one of theirs.
std::pair<long long, long long> declaredCanvas(const unsigned char* head, std::size_t size) {
    // The GIF library takes any file that starts with "GIF" for one.
    if (size >= 10 && std::memcmp(head, "GIF", 3) == 0) {
        return {littleEndian(head + 6, 2), littleEndian(head + 8, 2)};
    }
    if (size < 30 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WEBP", 4) != 0) {
        return {0, 0};
    }
    if (std::memcmp(head + 12, "VP8 ", 4) == 0) {
        return {littleEndian(head + 26, 2) & 0x3FFF, littleEndian(head + 28, 2) & 0x3FFF};
    }
    if (std::memcmp(head + 12, "VP8L", 4) == 0) {
        const std::uint32_t bits = littleEndian(head + 21, 4);
        return {(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
    }
    if (std::memcmp(head + 12, "VP8X", 4) == 0) {
        return {littleEndian(head + 24, 3) + 1LL, littleEndian(head + 27, 3) + 1LL};
    }
    return {0, 0};
}

} // namespace

OpenedPhoto openPhotoInput(const std::string& path) {
    OpenedPhoto opened;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        opened.error = error == EACCES         ? "permission denied"
                       : error == ENOENT       ? "no such file"
                       : error == ENAMETOOLONG ? "the path is too long for the system to open"
                       : error == ELOOP ? "its path runs into a loop of symbolic links"
                                        : std::string("cannot be read: ") + std::strerror(error);
        return opened;
    }
    struct stat st {};
    unsigned char head[32] = {};
    ssize_t got = 0;
    if (::fstat(fd, &st) == 0) {
        opened.fileBytes = static_cast<long long>(st.st_size);
        got = S_ISREG(st.st_mode) ? ::read(fd, head, sizeof(head)) : 0;
    }
    ::close(fd);
    if (!S_ISREG(st.st_mode)) {
        opened.error = S_ISDIR(st.st_mode) ? "is a folder, not a photo" : "is not a regular file";
        return opened;
    }
    if (got < 0) {
        opened.error = std::string("cannot be read: ") + std::strerror(errno);
        return opened;
    }
    const auto [width, height] = declaredCanvas(head, static_cast<std::size_t>(got));
    opened.error = implausibleSizeProblem(width, height, opened.fileBytes);
    if (!opened.error.empty()) {
        return opened;
    }

    const std::vector<std::string>& formats = photoFormatNames();
    const std::string named = formatForExtension(lowercaseAscii(pathExtension(path)));
    std::vector<std::string> order;
    if (std::find(formats.begin(), formats.end(), named) != formats.end()) {
        order.push_back(named);
    }
    for (const std::string& format : formats) {
        // Camera RAW files always carry their camera's extension; the RAW reader's
        // probe is slow and its parser the least hardened, so it sees only those.
        if (format != named && format != "raw") {
            order.push_back(format);
        }
    }
    std::string reason;
    try {
        for (const std::string& format : order) {
            std::unique_ptr<OIIO::ImageInput> input = OIIO::ImageInput::create(format);
            if (!input) {
                OIIO::geterror();
                continue;
            }
            if (!input->valid_file(path)) {
                input->geterror();
                continue;
            }
            OIIO::ImageSpec layout;
            if (input->open(path, layout)) {
                opened.input = std::move(input);
                opened.error.clear();
                return opened;
            }
            if (reason.empty()) {
                reason = input->geterror();
            } else {
                input->geterror();
            }
        }
    } catch (const std::length_error&) {
        opened.error = "too large to edit";
        return opened;
    } catch (const std::bad_alloc&) {
        opened.error = "too large to edit";
        return opened;
    } catch (const std::exception& e) {
        reason = e.what();
    }
    OIIO::geterror();
    if (!named.empty() && std::find(formats.begin(), formats.end(), named) == formats.end()) {
        opened.error = "this picture format is not supported (" + named + ")";
    } else {
        opened.error = "not a readable image (" + firstLine(reason) + ")";
    }
    return opened;
}

} // namespace lumivo
