#pragma once

#include "zipcode/BoundText.h"

#include <QGroupBox>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

/// The record tab's frame Frame1: the five bound entry fields with their
/// labels, the three order options, the search box and its button, placed at
/// their positions in twips.
class RecordForm : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int kFieldCount = 5;
    static constexpr int kLabelCount = 6;
    /// Typing limits of fields 0 to 3; the Note (4) has none. The columns
    /// themselves have no size: each limit is above the longest value of the
    /// shipped data in either language ("Mueang Prachuap Khiri Khan", 26).
    static constexpr std::array<int, 4> kLimits{10, 40, 40, 50};
    /// The point size of the shipped interface font: the design's fields fit it.
    static constexpr double kShippedPointSize = 10.0;

    explicit RecordForm(QWidget *page);

    QLabel *Label1(int index) const { return m_label1.at(index); }
    /// The entry field `index` (0 ZipCode, 1 City, 2 State, 3 Postoffice, 4 Note).
    engine::BoundField *txtFields(int index) const { return m_bound.at(index); }
    /// The same field as a widget.
    QWidget *txtFieldWidget(int index) const { return m_fieldWidgets.at(index); }
    BoundLineEdit *lineField(int index) const { return m_lines.at(index); }
    BoundNoteEdit *noteField() const { return m_note; }
    /// Puts `text` into field `index` as a change by the program: the field's
    /// changed mark is set and fieldChanged is emitted, as for typing.
    void assignText(int index, const QString &text);
    QRadioButton *Option1(int index) const { return m_option1.at(index); }
    QLineEdit *Text1() const { return m_text1; }
    QPushButton *Command1() const { return m_command1; }
    /// Where the current record stands in the cursor ("Record 3 of 1,189").
    QLabel *positionLabel() const { return m_position; }
    /// The controls in the order Tab visits them.
    QList<QWidget *> tabOrder() const;

    /// Follows the window's editing state: while a record is corrected its code
    /// cannot be typed over (a stored record keeps its code), and the entry
    /// fields are typing places only while a record is open.
    void showEditingState(bool correcting, bool adding);

    /// Places every control again. Texts and fonts may have changed: at the
    /// design size with the design font every control is at its design place;
    /// a caption wider than its place moves the fields right, a row higher
    /// than its place moves the rows below it down, and the Note shows at
    /// least three lines of its font. The room given by setExtraRoom goes to
    /// the Note.
    void placeControls();
    /// The size the frame needs so that no control is cut (without the extra room).
    QSize neededSize() const;
    /// Room the frame has beyond what it needs: the Note takes it.
    void setExtraRoom(const QSize &extra);

    /// The width a one-line field needs for the widest name of a shipped
    /// place in its font.
    static int wholeName(const QLineEdit *field);
    /// The width of the widest name of a shipped place in `font`, text only.
    static int widestName(const QFont &font);

signals:
    /// The text of field `index` changed by typing or by the program (not by a load).
    void fieldChanged(int index);
    /// Option button `index` became the selected one.
    void optionSelected(int index);
    /// The size the frame needs changed (a font or a caption changed).
    void neededSizeChanged();
    /// What was pasted into a field did not fit and was cut at `limit` characters.
    void textCut(int limit);

protected:
    void changeEvent(QEvent *event) override;

private:
    /// Places every control with `extra` room for the Note; returns the size
    /// the controls take.
    QSize layOut(const QSize &extra);

    std::array<QLabel *, kLabelCount> m_label1{};
    std::array<BoundLineEdit *, 4> m_lines{};
    BoundNoteEdit *m_note;
    std::array<engine::BoundField *, kFieldCount> m_bound{};
    std::array<QWidget *, kFieldCount> m_fieldWidgets{};
    std::array<QRadioButton *, 3> m_option1{};
    QLineEdit *m_text1;
    QPushButton *m_command1;
    QLabel *m_position;
    QSize m_extra;
    QSize m_needed;
    int m_editingState = -1; ///< what showEditingState showed last
};
