/*
 * Adjusts the running application's language and palette at startup level. Apply first installs
 * the Qt translations, then passes a copy of the application palette through
 * MakeDisabledTextReadable and sets it back. That function measures each disabled text colour with
 * Contrast, which rests on Luminance, and shifts it towards the enabled colour until it is
 * readable.
 */
#include "forms/desktoplook.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QTranslator>

#include <algorithm>
#include <cmath>

namespace Korimo::Forms::DesktopLook {

namespace {

double Luminance(const QColor &colour) {
    // Undoes the sRGB gamma, so that the weighted sum below is linear light from 0 (black) to 1
    // (white).
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
           0.0722 * channel(rgb.blueF());
}

constexpr double kMinContrast = 3.0;

} // namespace

bool LoadQtTranslations() {
    // Set only after success: later calls return at once, while a failed attempt is made anew by
    // the next call.
    static QTranslator *installed = nullptr;
    if (installed)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}

QColor TextureBackground() {
    // The darkest tone of the silver weave the windows tile: dark text contrasts least there.
    return QColor(0xBA, 0xBA, 0xBA);
}

// The order of the arguments does not matter, and the 0.05 keeps the divisor above zero. Black on
// the texture tone 0xBA gives about (0.491 + 0.05) / 0.05 = 10.8.
double Contrast(const QColor &a, const QColor &b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void MakeDisabledTextReadable(QPalette &palette) {
    const QList<QColor> backgrounds = {
        palette.color(QPalette::Disabled, QPalette::Window),
        palette.color(QPalette::Disabled, QPalette::Base),
        palette.color(QPalette::Disabled, QPalette::Button),
        TextureBackground(),
    };
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        QColor colour = palette.color(QPalette::Disabled, role);
        const QColor enabled = palette.color(QPalette::Active, role);
        const auto readable = [&](const QColor &c) {
            return std::all_of(backgrounds.cbegin(), backgrounds.cend(),
                               [&](const QColor &bg) { return Contrast(c, bg) >= kMinContrast; });
        };
        // Towards the enabled text step by step: the first readable tone.
        for (int step = 1; step <= 20 && !readable(colour); ++step) {
            // Grey 0x80 has a contrast of about 2.0 on the texture tone; with black enabled text,
            // step 5 (a quarter of the way) is the first to pass there, at about 3.2. Step 20 is
            // the enabled colour itself, the end point if no tone passes.
            const double t = step / 20.0;
            // The palette entry is still unchanged here, so each step is measured from the
            // original colour and the shifts do not add up.
            const QColor from = palette.color(QPalette::Disabled, role).toRgb();
            const QColor to = enabled.toRgb();
            colour = QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                                      float(from.greenF() + (to.greenF() - from.greenF()) * t),
                                      float(from.blueF() + (to.blueF() - from.blueF()) * t));
        }
        palette.setColor(QPalette::Disabled, role, colour);
    }
}

void Apply() {
    LoadQtTranslations();
    // A plain QCoreApplication has no palette to change.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QPalette palette = QApplication::palette();
        MakeDisabledTextReadable(palette);
        QApplication::setPalette(palette);
    }
}

} // namespace Korimo::Forms::DesktopLook
