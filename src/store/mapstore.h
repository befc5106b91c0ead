#pragma once
#include "storeresult.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QVector>

#include <optional>

class TStoreSession;

// A map as the maps menu and the management dialog list it.
struct TRoadMap {
    int MapID = 0;
    QString MapName;  // at most 50 characters
    QString MapImage; // file name in maps/, without folder
};

// A node placed on a map, at its point of the picture.
struct TMapPlacement {
    QString NodeNumber;
    QPoint Point;
};

// The maps with their picture files and the nodes placed on them.
//
// Pictures live in maps/ of the program folder under a plain file name (never a folder). A map's
// picture is written only together with its row: a save that fails leaves neither.
class TMapStore {
public:
    explicit TMapStore(TStoreSession& session) : FSession(session) {}

    // All maps by name; empty when the database cannot be read.
    QVector<TRoadMap> List() const;
    // One map; false when it cannot be read or does not exist.
    bool Find(int mapId, TRoadMap& map) const;
    // The nodes placed on the map; false when they cannot be read.
    bool Placements(int mapId, QVector<TMapPlacement>& placements) const;

    // Adds a map "New map" without a picture; its MapID in newId.
    TStoreResult Add(int* newId = nullptr);
    // Saves name and picture file name of the map; with a picture, writes it to maps/ under the
    // map's file name in the same unit of work.
    TStoreResult Save(const TRoadMap& map, const std::optional<QByteArray>& picture = std::nullopt);
    // Removes the map and its placements; the picture stays (another map may use it).
    TStoreResult Remove(int mapId);

    // Places a node on the map (a node that exists and is not deleted).
    TStoreResult Place(int mapId, const QString& nodeNumber, const QPoint& point);
    // Moves a node placed on the map.
    TStoreResult Move(int mapId, const QString& nodeNumber, const QPoint& point);
    // Takes a node off the map.
    TStoreResult Unplace(int mapId, const QString& nodeNumber);

    // The file of a picture name in maps/ of the program folder.
    static QString PictureFile(const QString& image);
    // Whether the name is a plain file name, with no folder in it.
    static bool IsPictureName(const QString& image);

private:
    TStoreSession& FSession;
};
