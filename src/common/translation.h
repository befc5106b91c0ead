#pragma once
#include <QString>
#include <QStringList>

#include <functional>

// Operator texts are English source strings looked up in the gettext catalogue of the
// text domain "default" (locale/<lang>/LC_MESSAGES/default.mo beside the program).
// Qt's own lookups (tr(), retranslateUi of forms) are routed to the same catalogue.

// Selects the catalogue: "en" shows the built-in texts, "nl" the Dutch ones.
void SetLanguage(const QString& code);
QString CurrentLanguage();
// Folder holding locale/<lang>/LC_MESSAGES: the program folder's, else the executable's.
QString LocaleFolder();

// Looks up an operator text.
QString Tr(const char* text);
// Looks up a format text and fills its %s / %d in order ("Profile: %s").
QString TrFormat(const char* format, const QStringList& args);
// Fills %s and %d markers in order, without translating.
QString FillFormat(const QString& format, const QStringList& args);
// A text shown in the language of the moment: built anew each time it is read, so a language
// switch also changes what was set before it.
using TLiveText = std::function<QString()>;

// Marks a text for the catalogue without looking it up here.
#define TrNoop(text) text
