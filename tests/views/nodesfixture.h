#pragma once
// The nodes view on a logged-in workstation whose controller is the test's stand-in: nodes put
// into the database before the login, the view opened, rows found, selected and dropped.
#include "cardholderfixture.h"

#include "link/zepserver.h"
#include "views/nodes/frmnodes.h"
#include "views/nodes/nodeviews.h"

#include <QMimeData>
#include <QSpinBox>
#include <QTreeView>

class NodesTest : public CardHolderTest {
protected:
    // A row of table Node; options maps NodeOption k to its value.
    static QString NodeRow(const QString& number, const QString& name, int ngid, int type, bool deleted = false,
                           const QMap<int, int>& options = {}, int software = 3)
    {
        QString columns = "NGID, NodeNumber, NodeName, Deleted, HardwareVersion, SoftwareVersion";
        QString values = QString("%1, \"%2\", \"%3\", %4, %5, %6").arg(ngid).arg(number, name).arg(deleted ? 1 : 0).arg(type).arg(software);
        for (auto it = options.begin(); it != options.end(); ++it) {
            columns += QString(", NodeOption%1").arg(it.key());
            values += QString(", %1").arg(it.value());
        }
        return QString("INSERT INTO Node (%1) VALUES(%2)").arg(columns, values);
    }

    static TfrmNodes* Open(TTestStation& w) { return w.OpenView<TfrmNodes>(); }
    static QTreeView* Tree(TfrmNodes* view) { return Child<QTreeView>(view, "VSTNodes"); }

    // The group row of that name (the first), or an invalid index.
    static QModelIndex Group(TfrmNodes* view, const QString& name)
    {
        TNodeTreeModel* model = view->Model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->GroupName(model->index(r, 0)) == name)
                return model->index(r, 0);
        return {};
    }
    static QModelIndex NodeIndex(TfrmNodes* view, const QString& number)
    {
        const QModelIndexList rows = view->Model()->FindNodes(number);
        return rows.isEmpty() ? QModelIndex() : rows.first();
    }
    // The names of a group's children, in order.
    static QStringList Children(TfrmNodes* view, const QString& group)
    {
        TNodeTreeModel* model = view->Model();
        const QModelIndex g = Group(view, group);
        QStringList names;
        for (int r = 0; r < model->rowCount(g); ++r)
            names << model->Node(model->index(r, 0, g))->NodeNumber;
        return names;
    }
    static void SelectRow(TfrmNodes* view, const QModelIndex& index)
    {
        Tree(view)->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Drops the node's row on the group row, as the tree does for a drop onto an item.
    static bool Drop(TfrmNodes* view, const QString& number, const QString& group)
    {
        const QModelIndex node = NodeIndex(view, number);
        SelectRow(view, node);
        std::unique_ptr<QMimeData> data(view->Model()->mimeData({node}));
        return view->Model()->dropMimeData(data.get(), Qt::MoveAction, -1, -1, Group(view, group));
    }

    // Waits until everything sent before has reached the controller stand-in.
    void Flush(TTestStation& w)
    {
        const qsizetype before = Controller.Packets(0x01).size();
        w.Workstation().Link()->SendPacket({0x01, 0xEE});
        EXPECT_TRUE(Eventually([&] { return Controller.Packets(0x01).size() > before; }));
    }
    // The option downloads received, in order ("60 00 98 08 00 2a 02 08").
    QStringList Downloads() const { return Controller.Packets(0x60); }
    // The node's columns in the database: NGID, Deleted, NodeName, then NodeOption1 to 32.
    QStringList Stored(const QString& number)
    {
        QStringList values;
        std::unique_ptr<TMyQuery> q;
        QString sql = "SELECT NGID, Deleted, NodeName";
        for (int k = 1; k <= 32; ++k)
            sql += QString(", NodeOption%1").arg(k);
        if (!Db().Query(sql + " FROM Node WHERE NodeNumber = \"" + number + "\"", q) || q->RecordCount() != 1) {
            ADD_FAILURE() << "no single row of node " << number.toStdString();
            return values;
        }
        for (int c = 0; c < 35; ++c)
            values << q->FieldAsString(q->FieldName(c));
        return values;
    }
    static int Option(const QStringList& stored, int k) { return stored.value(2 + k).toInt(); }
};
