#include "imagefiles/XmpLimits.h"

#include <vector>

namespace lumivo {

namespace {

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view localName(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Namespace declarations and the syntax's own attributes (rdf:about,
// rdf:parseType, xml:lang, ...) are not properties.
bool isProperty(std::string_view attribute) {
    return attribute != "xmlns" && attribute.substr(0, 6) != "xmlns:" &&
           attribute.substr(0, 4) != "rdf:" && attribute.substr(0, 4) != "xml:";
}

// One pass over the markup with a stack of the open elements, no recursion.
class XmpScan {
public:
    explicit XmpScan(std::string_view packet) : data_(packet) {}

    std::string run() {
        std::size_t at = 0;
        while ((at = data_.find('<', at)) != std::string_view::npos) {
            const std::string_view rest = data_.substr(at);
            if (rest.substr(0, 2) == "<?") {
                at = past(at + 2, "?>");
            } else if (rest.substr(0, 4) == "<!--") {
                at = past(at + 4, "-->");
            } else if (rest.substr(0, 9) == "<![CDATA[") {
                at = past(at + 9, "]]>");
            } else if (rest.substr(0, 2) == "<!") {
                // A document type could declare entities that expand without end.
                return "XMP has a document type declaration";
            } else if (rest.substr(0, 2) == "</") {
                if (open_.empty()) {
                    return broken();
                }
                open_.pop_back();
                at = data_.find('>', at);
                at = at == std::string_view::npos ? at : at + 1;
            } else if (std::string problem = element(at); !problem.empty()) {
                return problem;
            }
            if (at == std::string_view::npos) {
                return broken();
            }
        }
        return {};
    }

private:
    static std::string broken() { return "XMP is not well-formed XML"; }

    std::size_t past(std::size_t from, std::string_view end) const {
        const std::size_t found = data_.find(end, from);
        return found == std::string_view::npos ? found : found + end.size();
    }

    std::size_t nameEnd(std::size_t from) const {
        while (from < data_.size() && !isXmlSpace(data_[from]) && data_[from] != '>' &&
               data_[from] != '/' && data_[from] != '=') {
            ++from;
        }
        return from;
    }

    std::size_t skipSpace(std::size_t from) const {
        while (from < data_.size() && isXmlSpace(data_[from])) {
            ++from;
        }
        return from;
    }

    // The start tag at `at`, its attributes (quoted values may hold '>')
    // and what it adds to the counts. Moves `at` past the tag.
    std::string element(std::size_t& at) {
        const std::size_t nameStart = at + 1;
        std::size_t pos = nameEnd(nameStart);
        const std::string_view name = data_.substr(nameStart, pos - nameStart);
        if (name.empty()) {
            return broken();
        }
        long attributes = 0;
        long named = 0; // attributes that are properties
        for (;;) {
            pos = skipSpace(pos);
            if (pos >= data_.size()) {
                return broken();
            }
            if (data_[pos] == '>' || data_.substr(pos, 2) == "/>") {
                break;
            }
            const std::size_t attributeStart = pos;
            pos = nameEnd(pos);
            const std::string_view attribute = data_.substr(attributeStart, pos - attributeStart);
            pos = skipSpace(pos);
            if (attribute.empty() || pos >= data_.size() || data_[pos] != '=') {
                return broken();
            }
            pos = skipSpace(pos + 1);
            if (pos >= data_.size() || (data_[pos] != '"' && data_[pos] != '\'')) {
                return broken();
            }
            pos = data_.find(data_[pos], pos + 1);
            if (pos == std::string_view::npos) {
                return broken();
            }
            ++pos;
            ++attributes;
            if (isProperty(attribute)) {
                ++named;
            }
        }
        const bool empty = data_[pos] == '/';
        at = pos + (empty ? 2 : 1);

        nodes_ += 1 + attributes;
        if (nodes_ > kMaxXmpNodes) {
            return "XMP has more than " + std::to_string(kMaxXmpNodes) + " elements and attributes";
        }
        // The element is a property of its parent, unless it is an array item;
        // its attributes are properties of its own (of the top level for the
        // descriptions directly inside rdf:RDF).
        Open element{localName(name) == "RDF", !open_.empty() && open_.back().isRdf, 0};
        if (!open_.empty() && localName(name) != "li" &&
            ++propertiesOf(open_.back()) > kMaxXmpPropertiesInOnePlace) {
            return tooManyProperties();
        }
        if ((propertiesOf(element) += named) > kMaxXmpPropertiesInOnePlace) {
            return tooManyProperties();
        }
        if (!empty) {
            if (static_cast<int>(open_.size()) >= kMaxXmpDepth) {
                return "XMP nested more than " + std::to_string(kMaxXmpDepth) + " levels";
            }
            open_.push_back(element);
        }
        return {};
    }

    static std::string tooManyProperties() {
        return "XMP has more than " + std::to_string(kMaxXmpPropertiesInOnePlace) +
               " properties in one place";
    }

    struct Open {
        bool isRdf;
        bool topLevel; // a description directly inside rdf:RDF
        long ownProperties;
    };

    long& propertiesOf(Open& element) {
        return element.topLevel ? topLevelProperties_ : element.ownProperties;
    }

    std::string_view data_;
    std::vector<Open> open_;
    long nodes_ = 0;
    long topLevelProperties_ = 0;
};

} // namespace

std::string xmpPacketProblem(std::string_view packet) {
    if (packet.size() > kMaxXmpPacketBytes) {
        return "XMP larger than " + std::to_string(kMaxXmpPacketBytes) + " bytes";
    }
    return XmpScan(packet).run();
}

} // namespace lumivo
