#pragma once
// Message templates of the core: English texts with "%s" where a value goes.
// The window translates a template first and fills it afterwards, so the
// core hands over templates and the values separately.
//
// A template the window translates is written as
// MORVEL_TRANSLATABLE("context", "English text"): it stands for the English
// text, and the catalogue tool collects it under that context (the build
// passes it the marker as an alias of Qt's QT_TRANSLATE_NOOP). The window
// translates it with QCoreApplication::translate and the same context.

#include <initializer_list>
#include <string>
#include <string_view>

#define MORVEL_TRANSLATABLE(context, text) text

namespace app {

// `Template` with its "%s" replaced by `Args` in order; a "%s" beyond the
// last argument stays as it is, and the values are not searched for "%s".
std::string FillTemplate(std::string_view Template, std::initializer_list<std::string_view> Args);

}  // namespace app
