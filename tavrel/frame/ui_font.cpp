/*
 * Puts the active UI language on screen: UiQString decodes program texts with the code page that
 * UiCodePage gives, and ApplyUiFont walks a window's child widgets, tagging each with the
 * language's character set and swapping font families. Both read the shared UiLanguages state, so
 * ApplyUiFont does nothing until a translation has set UiFontActive.
 */
#include "tavrel/frame/ui_font.h"

#include "platform/qt/qt_text.h"
#include "platform/text_compare.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"

#include <QFont>
#include <QWidget>

namespace tavrel {

QString UiQString(std::string_view text) {
    return platform::ToQString(text, UiCodePage());
}

void ApplyUiFont(QWidget* window) {
    const UiLanguageState& ui = State().UiLanguages;
    if (!ui.UiFontActive || window == nullptr) return;
    const UiLanguageSettings& active = ui.ActiveUiLanguage;
    const bool charsetDiffers = active.Charset != ui.DefaultUiLanguage.Charset;
    // A default already equal to the language's font needs no change, so the two flags below skip
    // controls whose target family would stay the same.
    const bool fixedDiffers = !platform::EqualsNoCase(active.FixedFont, "Courier New");
    const bool propDiffers = !platform::EqualsNoCase(active.PropFont, "Arial");
    const QString fixedFont = UiQString(active.FixedFont);
    const QString propFont = UiQString(active.PropFont);

    if (charsetDiffers) window->setProperty(kUiCharsetProperty, active.Charset);
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (charsetDiffers) control->setProperty(kUiCharsetProperty, active.Charset);
        QFont font = control->font();
        const std::string family = platform::FromQString(font.family());
        const bool fixedPitch =
            platform::EqualsNoCase(family, "Courier") || platform::EqualsNoCase(family, "Courier New");
        // The control's kind picks both the flag and the family: with PropFont "Arial", a control
        // in "Tahoma" is left as it is, because propDiffers is false.
        if (fixedPitch ? fixedDiffers : propDiffers) {
            font.setFamily(fixedPitch ? fixedFont : propFont);
            control->setFont(font);
        }
    }
}

} // namespace tavrel
