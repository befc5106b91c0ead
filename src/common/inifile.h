#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

// Windows-style INI file: section and key names match without regard to case, values are
// plain text, keys keep the order in which they were first written. A write is saved at once.
// A malformed file never fails to load: lines that are neither a section, a key nor a
// comment are kept as they stand and otherwise ignored; the first of duplicate keys wins.
class TIniFile {
public:
    explicit TIniFile(const QString& path);

    QString FileName() const { return FPath; }
    bool Loaded() const { return FLoaded; } // the file existed and could be read

    QString ReadString(const QString& section, const QString& key, const QString& def = QString()) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString& section) const; // key names

    // Each write saves the file; returns false (and keeps the value in memory) when it cannot.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);
    bool WriteBool(const QString& section, const QString& key, bool value);
    bool EraseSection(const QString& section);
    bool DeleteKey(const QString& section, const QString& key);

    // Batch writes: call BeginUpdate, write, then UpdateFile to save once.
    void BeginUpdate() { FDeferred = true; }
    bool UpdateFile();

    // Longest line the reader accepts; longer lines are dropped so a junk file stays cheap.
    static constexpr int MaxLineLength = 64 * 1024;

private:
    struct TEntry {
        QString Key; // empty for a kept raw line
        QString Value;
        QString Raw;
    };
    struct TSection {
        QString Name;
        QVector<TEntry> Entries;
    };

    void Load();
    bool Save();
    bool Changed();
    const TSection* FindSection(const QString& name) const;
    TSection* FindSection(const QString& name);
    const TEntry* FindEntry(const QString& section, const QString& key) const;

    QString FPath;
    bool FLoaded = false;
    bool FDeferred = false;
    QVector<QString> FPreamble; // lines before the first section
    QVector<TSection> FSections;
};
