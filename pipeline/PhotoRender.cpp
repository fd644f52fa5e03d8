#include "pipeline/PhotoRender.h"

#include "pipeline/EnhanceSteps.h"

#include <exception>
#include <new>
#include <utility>

namespace lumivo {

RenderedPhoto renderPhoto(PhotoSource& photo, const EngineSwitches& switches,
                          const SettingObject& record) {
    try {
        DecodeResult decoded = photo.decodeUpright();
        if (!decoded.ok()) {
            return {nullptr, decoded.error};
        }
        RenderedPhoto rendered;
        rendered.picture =
            enhanceAndAdjust(std::move(decoded.picture), switches, record, &rendered.error);
        if (rendered.picture) {
            rendered.error.clear();
        } else if (rendered.error.empty()) {
            rendered.error = "the enhancement gave no picture";
        }
        return rendered;
    } catch (const std::bad_alloc&) {
        return {nullptr, "not enough memory for this photo"};
    } catch (const std::exception& e) {
        return {nullptr, e.what()};
    }
}

} // namespace lumivo
