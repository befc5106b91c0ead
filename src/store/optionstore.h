#pragma once
#include "storeresult.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TStoreSession;

// The site's options as the options dialog edits them.
struct TSiteOptions {
    QStringList Captions; // of the card holders' free fields 1-4
    QByteArray Picture;   // the card print's background as a bitmap file; empty keeps the stored one
};

// The site's options: the free-field captions and the card-print picture.
//
// The captions live in the program settings file (section "settings", custom1-custom4), the
// picture is printimage.bmp in the program folder. A save writes both or neither, and records
// what changed in the audit trail (the picture as a digest, shown only as "changed"); a save the
// trail cannot record leaves the files as they were.
class TOptionStore {
public:
    explicit TOptionStore(TStoreSession& session) : FSession(session) {}

    // Writes the options and records the change.
    TStoreResult Save(const TSiteOptions& options);

    // The captions as stored ("Custom n" for one never set).
    static QStringList Captions();
    // The card print's picture file.
    static QString PictureFile();
    // Writes the options without a record, for a dialog used outside a session.
    static TStoreResult Write(const TSiteOptions& options);

private:
    TStoreSession& FSession;
};
