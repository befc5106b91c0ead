/*
 * Reads and changes the Maps and MapNodes tables through the session's database, and keeps each
 * map's picture file in maps/ in step with its row. Reads return empty or false when there is no
 * connected database. Every change runs in a TUnitOfWork whose lambda returns false to refuse or
 * fail. Save writes the picture inside that lambda, after the row update; if the unit of work
 * still does not succeed, it restores the snapshot taken beforehand.
 */
#include "mapstore.h"

#include "filesnapshot.h"
#include "storesession.h"
#include "unitofwork.h"

#include "common/programfolder.h"
#include "common/translation.h"
#include "db/mydbconnector.h"

#include <QDir>
#include <QFileInfo>

QVector<TRoadMap> TMapStore::List() const
{
    QVector<TRoadMap> maps;
    TMyDBConnector* db = FSession.Database();
    std::unique_ptr<TMyQuery> query;
    if (db && db->IsConnected()
        && db->Query(QStringLiteral("SELECT MapID, MapName, MapImage FROM Maps ORDER BY MapName ASC"), {}, query))
        for (query->First(); !query->Eof(); query->Next())
            maps.push_back({query->FieldAsInteger(QStringLiteral("MapID")), query->FieldAsString(QStringLiteral("MapName")),
                            query->FieldAsString(QStringLiteral("MapImage"))});
    return maps;
}

bool TMapStore::Find(int mapId, TRoadMap& map) const
{
    TMyDBConnector* db = FSession.Database();
    std::unique_ptr<TMyQuery> query;
    if (!db || !db->IsConnected()
        || !db->Query(QStringLiteral("SELECT MapName, MapImage FROM Maps WHERE MapID = ?"), {mapId}, query)
        || query->RecordCount() != 1)
        return false;
    map = {mapId, query->FieldAsString(QStringLiteral("MapName")), query->FieldAsString(QStringLiteral("MapImage"))};
    return true;
}

bool TMapStore::Placements(int mapId, QVector<TMapPlacement>& placements) const
{
    placements.clear();
    TMyDBConnector* db = FSession.Database();
    std::unique_ptr<TMyQuery> query;
    if (!db || !db->IsConnected()
        || !db->Query(QStringLiteral("SELECT NodeNumber, XPos, YPos FROM MapNodes WHERE MapID = ?"), {mapId}, query))
        return false;
    for (query->First(); !query->Eof(); query->Next())
        placements.push_back({query->FieldAsString(QStringLiteral("NodeNumber")),
                              QPoint(query->FieldAsInteger(QStringLiteral("XPos")), query->FieldAsInteger(QStringLiteral("YPos")))});
    return true;
}

TStoreResult TMapStore::Add(int* newId)
{
    TUnitOfWork work(FSession);
    int id = 0;
    const TStoreResult result = work.Run([&](TMyDBConnector& db, QString&) {
        if (!db.Execute(QStringLiteral("INSERT INTO Maps (MapName, MapImage) VALUES(\"New map\", \"\")"), {}))
            return false;
        // The new MapID is read as the highest MapID right after the insert, within the same unit
        // of work.
        id = TMyQuery::ToInteger(ReadScalar(db, QStringLiteral("SELECT MAX(MapID) FROM Maps"), {}));
        return true;
    });
    // newId is written only when the unit of work succeeded; otherwise the caller's value is left
    // untouched.
    if (result && newId)
        *newId = id;
    return result;
}

TStoreResult TMapStore::Save(const TRoadMap& map, const std::optional<QByteArray>& picture)
{
    // The picture goes into maps/ and nowhere else.
    if (picture && !IsPictureName(map.MapImage))
        return TStoreResult::Refused(Tr("This is not a valid file name"));
    const QString file = picture ? PictureFile(map.MapImage) : QString();
    // The snapshot is taken before any write, so a later failure can put the previous picture, or
    // its absence, back.
    std::optional<TFileSnapshot> before;
    if (picture)
        before.emplace(file);
    bool written = false;
    QString fileError;
    TUnitOfWork work(FSession);
    const TStoreResult result = work.Run([&](TMyDBConnector& db, QString& refusal) {
        if (!db.Execute(QStringLiteral("UPDATE Maps SET MapName = ?, MapImage = ? WHERE MapID = ?"),
                        {map.MapName, map.MapImage, map.MapID})) {
            // A map removed meanwhile at another workstation is not brought back.
            bool read = false;
            // The refusal text is set only when the lookup ran and found no row; when the lookup
            // itself fails, refusal stays empty.
            if (ReadScalar(db, QStringLiteral("SELECT MapID FROM Maps WHERE MapID = ?"), {map.MapID}, &read).isNull() && read)
                refusal = TrFormat("Map \"%s\" no longer exists.", {map.MapName});
            return false;
        }
        // The picture only for a row that is saved; a picture that cannot be written undoes the row.
        if (picture) {
            QString error;
            // mkpath creates maps/ and any missing parent folders, so the first picture of a fresh
            // install can be written.
            QDir().mkpath(QFileInfo(file).absolutePath());
            if (!WriteWholeFile(file, *picture, &error)) {
                fileError = TrFormat("The map picture could not be saved as %s: %s", {file, error});
                return false;
            }
            // written marks that the file was really replaced, so the restore below runs only when
            // there is something to undo.
            written = true;
        }
        return true;
    });
    if (result)
        return result;
    // fileError is set only when the write failed; the lambda then returned false and
    // WriteWholeFile left the file as it was, so there is nothing to restore.
    if (!fileError.isEmpty())
        return TStoreResult::Failed(fileError);
    // The row did not commit after all: the picture file goes back to what it was.
    if (written && !before->Restore())
        return TStoreResult::Failed(
            TrFormat("The map was not saved, but its picture %s was already replaced and could not be put back: %s",
                     {file, result.Reason()}));
    return result;
}

TStoreResult TMapStore::Remove(int mapId)
{
    TUnitOfWork work(FSession);
    return work.Run([&](TMyDBConnector& db, QString&) {
        // Placements are deleted before the map row; ExecuteAny lets a map with no placements pass
        // the first statement.
        return db.ExecuteAny(QStringLiteral("DELETE * FROM MapNodes WHERE MapID = ?"), {mapId})
            && db.ExecuteAny(QStringLiteral("DELETE * FROM Maps WHERE MapID = ?"), {mapId});
    });
}

TStoreResult TMapStore::Place(int mapId, const QString& nodeNumber, const QPoint& point)
{
    TUnitOfWork work(FSession);
    return work.Run([&](TMyDBConnector& db, QString& refusal) {
        std::unique_ptr<TMyQuery> node;
        if (!db.Query(QStringLiteral("SELECT NodeNumber FROM Node WHERE (NodeNumber = ?) AND (Not Deleted)"), {nodeNumber}, node))
            return false;
        // The node must exist and not be deleted; any RecordCount other than one, none or several,
        // is refused.
        if (node->RecordCount() != 1) {
            refusal = Tr("Node not found");
            return false;
        }
        return db.Execute(QStringLiteral("INSERT INTO MapNodes (MapID, NodeNumber, XPos, YPos) VALUES(?, ?, ?, ?)"),
                          {mapId, nodeNumber, point.x(), point.y()});
    });
}

TStoreResult TMapStore::Move(int mapId, const QString& nodeNumber, const QPoint& point)
{
    TUnitOfWork work(FSession);
    return work.Run([&](TMyDBConnector& db, QString&) {
        return db.ExecuteAny(QStringLiteral("UPDATE MapNodes SET XPos = ?, YPos = ? WHERE (MapID = ?) AND (NodeNumber = ?)"),
                             {point.x(), point.y(), mapId, nodeNumber});
    });
}

TStoreResult TMapStore::Unplace(int mapId, const QString& nodeNumber)
{
    TUnitOfWork work(FSession);
    return work.Run([&](TMyDBConnector& db, QString&) {
        return db.ExecuteAny(QStringLiteral("DELETE * FROM MapNodes WHERE (MapID = ?) AND (NodeNumber = ?)"), {mapId, nodeNumber});
    });
}

QString TMapStore::PictureFile(const QString& image)
{
    return ProgramFile(QStringLiteral("maps/") + image);
}

bool TMapStore::IsPictureName(const QString& image)
{
    // Rejects an empty name, any slash or backslash, and the names "." and "..", so PictureFile
    // only points at a file directly inside maps/. Example: "a/b.png" and ".." fail, "plan..png"
    // passes.
    return !image.isEmpty() && !image.contains(QLatin1Char('/')) && !image.contains(QLatin1Char('\\'))
        && image != QLatin1String("..") && image != QLatin1String(".");
}
