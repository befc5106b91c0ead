/*
 * Keeps an INI file in memory and writes the whole of it back after each change. Load, run once by
 * the constructor, sorts the lines into a preamble before the first section, sections, and
 * entries; an entry is either a key with its value or a raw line (comment, blank or malformed
 * text) kept as it stood, so Save can put it back in place. Lookups go through FindSection and
 * FindEntry, which ignore case and stop at the first match. Each change ends in Changed, which
 * saves at once unless BeginUpdate has put saving off until UpdateFile.
 */
#include "inifile.h"

#include <QFile>
#include <QSaveFile>

TIniFile::TIniFile(const QString& path)
    : FPath(path)
{
    Load();
}

void TIniFile::Load()
{
    QFile file(FPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    FLoaded = true;
    TSection* current = nullptr;
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine(MaxLineLength + 2);
        // A chunk that stops without a line end before the end of the file belongs to an over-long
        // line; that line is dropped whole, not kept as a raw line, so the next save leaves it out
        // of the file.
        if (!bytes.endsWith('\n') && !file.atEnd()) {
            // Over-long line: skip the rest of it.
            while (!file.atEnd() && !file.readLine(MaxLineLength).endsWith('\n')) {
            }
            continue;
        }
        // Strips every trailing CR and LF, so LF and CR LF files load alike; Save always writes CR
        // LF.
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        const QString line = QString::fromUtf8(bytes);
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            // A header repeated in any case continues the first section of that name, so its keys
            // join the earlier ones and the first spelling is kept.
            current = FindSection(name);
            if (!current) {
                FSections.append(TSection{name, {}});
                current = &FSections.last();
            }
            continue;
        }
        // The '=' is looked for in the untrimmed line and must have something before it, so "=x"
        // becomes a raw line; a key of blanks only, such as " = x", trims to empty and also ends
        // up raw below.
        const int eq = line.indexOf(QLatin1Char('='));
        const bool isComment = trimmed.startsWith(QLatin1Char(';'));
        if (current && eq > 0 && !isComment) {
            TEntry entry{line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), QString()};
            if (!entry.Key.isEmpty()) {
                // Duplicate keys are all kept; lookups and writes reach only the first.
                current->Entries.append(entry);
                continue;
            }
        }
        if (current)
            current->Entries.append(TEntry{QString(), QString(), line});
        else
            FPreamble.append(line);
    }
}

const TIniFile::TSection* TIniFile::FindSection(const QString& name) const
{
    for (const TSection& s : FSections)
        if (s.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

TIniFile::TSection* TIniFile::FindSection(const QString& name)
{
    return const_cast<TSection*>(std::as_const(*this).FindSection(name));
}

const TIniFile::TEntry* TIniFile::FindEntry(const QString& section, const QString& key) const
{
    const TSection* s = FindSection(section);
    if (!s)
        return nullptr;
    for (const TEntry& e : s->Entries)
        if (!e.Key.isEmpty() && e.Key.compare(key, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const TEntry* e = FindEntry(section, key);
    return e ? e->Value : def;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    const QString text = ReadString(section, key);
    bool ok = false;
    int value = text.toInt(&ok);
    // Decimal first, then a "0x" prefix as hexadecimal: "0x1F" gives 31, while "1F" or an empty or
    // missing value gives def.
    if (!ok && text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    return ok ? value : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    // Any non-zero integer is true; text such as "true" or "yes" is no integer and gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const QString& section) const
{
    return FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    return FindEntry(section, key) != nullptr;
}

QStringList TIniFile::ReadSections() const
{
    QStringList names;
    for (const TSection& s : FSections)
        names << s.Name;
    return names;
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    QStringList keys;
    if (const TSection* s = FindSection(section))
        for (const TEntry& e : s->Entries)
            if (!e.Key.isEmpty() && !keys.contains(e.Key, Qt::CaseInsensitive))
                keys << e.Key;
    return keys;
}

bool TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    TSection* s = FindSection(section);
    if (!s) {
        FSections.append(TSection{section, {}});
        s = &FSections.last();
    }
    QString clean = value;
    // Line ends become blanks so a value can never split into extra lines on save; leading and
    // trailing blanks are written but trimmed away by the next load.
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (TEntry& e : s->Entries)
        if (!e.Key.isEmpty() && e.Key.compare(key, Qt::CaseInsensitive) == 0) {
            e.Value = clean;
            return Changed();
        }
    // A new key goes after the last key of its section, before trailing blank lines.
    qsizetype at = s->Entries.size();
    // Entries a=1, ";note", "", "" give at 2: the new key goes after the comment and before the
    // two blank lines.
    while (at > 0 && s->Entries.at(at - 1).Key.isEmpty() && s->Entries.at(at - 1).Raw.trimmed().isEmpty())
        --at;
    s->Entries.insert(at, TEntry{key, clean, QString()});
    return Changed();
}

bool TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::EraseSection(const QString& section)
{
    for (qsizetype i = 0; i < FSections.size(); ++i)
        if (FSections.at(i).Name.compare(section, Qt::CaseInsensitive) == 0) {
            FSections.removeAt(i);
            return Changed();
        }
    return true;
}

bool TIniFile::DeleteKey(const QString& section, const QString& key)
{
    TSection* s = FindSection(section);
    if (!s)
        return true;
    for (qsizetype i = 0; i < s->Entries.size(); ++i)
        if (!s->Entries.at(i).Key.isEmpty() && s->Entries.at(i).Key.compare(key, Qt::CaseInsensitive) == 0) {
            // Only the first match goes; a later duplicate of the key then becomes the visible
            // one.
            s->Entries.removeAt(i);
            return Changed();
        }
    return true;
}

bool TIniFile::Changed()
{
    // While deferred, nothing is written and true is returned; changes live only in memory until
    // UpdateFile, which also ends the deferral.
    return FDeferred ? true : Save();
}

bool TIniFile::UpdateFile()
{
    FDeferred = false;
    return Save();
}

bool TIniFile::Save()
{
    QByteArray out;
    for (const QString& line : FPreamble)
        out += line.toUtf8() + "\r\n";
    for (const TSection& s : FSections) {
        // Keys are rewritten as Key=Value, so blanks around '=' and inside header brackets are
        // lost; raw lines come back as read.
        out += '[' + s.Name.toUtf8() + "]\r\n";
        for (const TEntry& e : s.Entries)
            out += (e.Key.isEmpty() ? e.Raw : e.Key + QLatin1Char('=') + e.Value).toUtf8() + "\r\n";
    }
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failed
    // save leaves the previous file whole.
    QSaveFile file(FPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(out);
    return file.commit();
}
