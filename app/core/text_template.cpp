/*
 * Substitutes arguments into "%s" markers of a template in one left-to-right pass.
 */
#include "app/core/text_template.h"

namespace app {

std::string FillTemplate(std::string_view Template, std::initializer_list<std::string_view> Args) {
    std::string out;
    auto next = Args.begin();
    for (size_t i = 0; i < Template.size(); ++i) {
        // Once the arguments run out the marker is copied as plain text.
        if (Template[i] == '%' && i + 1 < Template.size() && Template[i + 1] == 's' && next != Args.end()) {
            out += *next++;
            ++i;
        } else {
            out.push_back(Template[i]);
        }
    }
    return out;
}

}  // namespace app
