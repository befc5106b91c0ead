/*
 * Sends both the program's own texts and Qt's lookups to one gettext domain. SetLanguage binds the
 * domain to the folder that LocaleFolder finds, picks the language through the LANGUAGE variable,
 * and clears gettext's cache. It then installs a translator that forwards Qt's calls to dgettext.
 * Tr and TrFormat look texts up directly, and FillFormat fills %s and %d markers in order. The
 * language code and the single installed translator live in function-local statics.
 */
#include "translation.h"
#include "programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTranslator>

#include <clocale>
#include <cstdlib>
#include <libintl.h>
#include <memory>

extern "C" int _nl_msg_cat_cntr; // glibc: bumping it drops gettext's cached lookups

namespace {

constexpr const char* Domain = "default";

// Routes every Qt lookup to the gettext catalogue; the context is ignored.
class TGettextTranslator : public QTranslator {
public:
    QString translate(const char*, const char* sourceText, const char* = nullptr, int = -1) const override
    {
        if (!sourceText || !*sourceText)
            return QString();
        // dgettext hands back its own argument pointer when there is no translation, so comparing
        // pointers tells a miss apart from a translation whose text equals the source.
        const char* found = dgettext(Domain, sourceText);
        if (found == sourceText)
            return QString(); // not in the catalogue: Qt shows the source text
        return QString::fromUtf8(found);
    }
    bool isEmpty() const override { return false; }
};

QString& LanguageCode()
{
    static QString code = QStringLiteral("en");
    return code;
}

std::unique_ptr<TGettextTranslator>& Translator()
{
    static std::unique_ptr<TGettextTranslator> translator;
    return translator;
}

} // namespace

QString LocaleFolder()
{
    // The program folder's own catalogues first, then those beside the executable (a build, a
    // portable installation), then the installed program's shared ones.
    for (const QString& folder : {ProgramFile(QStringLiteral("locale")), QDir(ExecutableFolder()).filePath(QStringLiteral("locale")),
                                  QDir(SharedDataFolder()).filePath(QStringLiteral("locale"))})
        if (QFileInfo(folder).isDir())
            return folder;
    // When none of the three folders exists, the executable's folder is still returned, so
    // bindtextdomain always gets a path.
    return QDir(ExecutableFolder()).filePath(QStringLiteral("locale"));
}

void SetLanguage(const QString& code)
{
    LanguageCode() = code.isEmpty() ? QStringLiteral("en") : code;
    // A fixed locale keeps lookups independent of the user's environment; the language itself
    // comes from LANGUAGE below.
    std::setlocale(LC_ALL, "C.UTF-8");
    bindtextdomain(Domain, QFile::encodeName(LocaleFolder()).constData());
    bind_textdomain_codeset(Domain, "UTF-8");
    setenv("LANGUAGE", LanguageCode().toUtf8().constData(), 1);
    // The counter is bumped after LANGUAGE changes, so the next dgettext call looks texts up again
    // instead of returning the ones cached for the previous language.
    ++_nl_msg_cat_cntr;
    // The old translator is removed from Qt before the assignment below destroys it, so Qt never
    // holds a pointer to a freed translator.
    if (Translator())
        QCoreApplication::removeTranslator(Translator().get());
    Translator() = std::make_unique<TGettextTranslator>();
    QCoreApplication::installTranslator(Translator().get());
}

QString CurrentLanguage()
{
    return LanguageCode();
}

QString Tr(const char* text)
{
    // A text missing from the catalogue comes back as the source itself, unlike the Qt route,
    // which gets an empty string.
    return QString::fromUtf8(dgettext(Domain, text));
}

QString FillFormat(const QString& format, const QStringList& args)
{
    QString out;
    out.reserve(format.size() + 32);
    qsizetype next = 0;
    // Markers take the arguments in order, a missing argument adds nothing, %% adds one %, and any
    // other % is copied as is. For example, "%s of %d%%" with {"3","10"} gives "3 of 10%", and
    // with {"3"} it gives "3 of %".
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar k = format.at(i + 1);
            if (k == QLatin1Char('s') || k == QLatin1Char('d')) {
                out += next < args.size() ? args.at(next) : QString();
                ++next;
                ++i;
                continue;
            }
            if (k == QLatin1Char('%')) {
                out += c;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString TrFormat(const char* format, const QStringList& args)
{
    return FillFormat(Tr(format), args);
}
