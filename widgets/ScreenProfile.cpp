/*
 * Reads the display profile from the X server in two round trips: the property name is resolved to
 * an atom, then the property is fetched from the root window and its bytes are copied out. A step
 * that finds nothing ends with an empty vector. The connection belongs to Qt and is not closed
 * here.
 */
#include "widgets/ScreenProfile.h"

#include <QByteArray>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace lumivo {

namespace {

// xcb hands replies over as malloc'd memory, which must go back through free(), not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

// A profile larger than this is not a display profile.
constexpr std::uint32_t kMostProfileBytes = 16u * 1024u * 1024u;

} // namespace

std::vector<std::uint8_t> screenIccProfile() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return {};
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return {};
    }
    xcb_connection_t* connection = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen == nullptr) {
        return {};
    }
    const QByteArray name = QByteArrayLiteral("_ICC_PROFILE");
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, quint16(name.size()), name.constData()),
        nullptr));
    // The request asks for an existing atom only, so none means that no client has registered the
    // name.
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return {};
    }
    // The property's length is counted in 32-bit units.
    const std::unique_ptr<xcb_get_property_reply_t, FreeReply> property(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, screen->root, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         kMostProfileBytes / 4),
        nullptr));
    // A missing property has format 0, so this refuses it along with data not made of bytes.
    if (!property || property->format != 8) {
        return {};
    }
    const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(property.get()));
    const int length = xcb_get_property_value_length(property.get());
    if (data == nullptr || length <= 0) {
        return {};
    }
    return {data, data + length};
}

} // namespace lumivo
