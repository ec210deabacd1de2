#pragma once

#include "engine/Recordset.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

/// A text field bound to a cursor field by name. The window's entry fields
/// implement it. setText must show the whole value, even one longer than the
/// field's typing limit.
class BoundField {
public:
    virtual ~BoundField() = default;
    virtual QString dataField() const = 0;
    virtual QString text() const = 0;
    /// Shows a value loaded from the cursor. Must not count as a change by the user.
    virtual void setText(const QString &text) = 0;
    virtual bool dataChanged() const = 0;
    virtual void setDataChanged(bool changed) = 0;
};

/// The data control: holds one cursor, keeps its bound fields showing the
/// current row, and raises the validate notification before each change of the
/// current row. On Update it writes the text of every field whose changed mark
/// is set; unmarked fields keep the stored values. Nothing else stores: a move
/// with marked fields drops their texts and loads the new row.
class DataControl {
public:
    /// (action code, save indication), both by reference. The save indication
    /// is true when some bound field is marked changed; it is for the handler
    /// to read. A handler that sets the action code to Action::Cancel cancels
    /// the operation: it does not happen, and the call that asked for it
    /// raises 3426. The Close and Unload notifications cannot be cancelled.
    using ValidateHandler = std::function<void(Action &action, bool &save)>;

    DataControl() = default;
    /// Closes the cursor (releasing its record locks) without calling the
    /// handlers: the window that owns them is going away.
    ~DataControl();

    /// Takes the cursor (replacing the previous one, which is closed with the
    /// Close notification), installs its hooks and loads the first row.
    void setRecordset(std::unique_ptr<Recordset> recordset);
    /// The cursor; null before the first setRecordset.
    Recordset *recordset() const { return m_recordset.get(); }

    void bind(BoundField *field);
    const QList<BoundField *> &boundFields() const { return m_fields; }

    void setValidateHandler(ValidateHandler handler) { m_validate = std::move(handler); }
    /// Called after the bound fields were loaded from a new current row.
    void setRepositionHandler(std::function<void()> handler) { m_reposition = std::move(handler); }

    /// Loads the current row (or the open new row, or empty texts when there is
    /// none) into the bound fields and clears their changed marks. NULL shows
    /// as empty text. Throws 3265 for a bound field the cursor lacks.
    void refreshFields();

    /// Opens a correction of the current row again after a move of the cursor
    /// dropped it while the user went on typing into the fields (a search, a
    /// look-up or a change of tab moves the cursor). The fields keep their
    /// texts and changed marks. Refuses with 3197, opening nothing, when the
    /// row in the file no longer holds the values the fields were loaded
    /// from: another copy saved it meanwhile, and storing now would overwrite
    /// that save unseen. Nothing to do while a correction is open. Raises what
    /// Recordset::Edit raises (3260, 3021, 3167, 3219, 3027).
    void reopenEdit();
    /// Opens a new row again when the cursor no longer holds the one the
    /// fields were typed into: every field that shows a text is marked
    /// changed, so Update stores what the user sees. Nothing to do while a
    /// new row is open.
    void reopenAddNew();

private:
    std::unique_ptr<Recordset> m_recordset;
    std::vector<std::unique_ptr<Recordset>> m_retired; // replaced while still reading
    QList<BoundField *> m_fields;
    QStringList m_shown; // per bound field, the text the last load put there
    bool m_holdFields = false; // the fields keep their texts through a reload
    ValidateHandler m_validate;
    std::function<void()> m_reposition;
};

} // namespace engine
