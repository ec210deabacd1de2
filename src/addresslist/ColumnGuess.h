#pragma once

#include <QList>
#include <QStringList>
#include <functional>

namespace addresslist {

/// Which columns of a list hold the address, guessed from the names of the
/// columns and from what their first cells hold.
class ColumnGuess {
public:
    /// What the name of a column says it holds.
    enum class Kind {
        Other,
        Address, ///< the whole address ("address", "ที่อยู่")
        Part,    ///< a part of the place ("province", "อำเภอ", "zip")
        Street,  ///< house, street, lane, village ("ถนน", "soi")
        Name,    ///< the recipient ("name", "ชื่อ")
        Excluded ///< phone, e-mail, note, an order number: never an address
    };

    static Kind kindOf(const QString &columnName);

    /// The columns to join into the address, in order: those whose names say
    /// they hold it or a part of it, and those most of whose cells in
    /// `sample` name a place (`namesPlace`); failing both, the column whose
    /// cells name a place most often, else the first. `header` may be empty.
    static QList<int> addressColumns(const QStringList &header, const QList<QStringList> &sample,
                                     const std::function<bool(const QString &)> &namesPlace);
    /// Whether `cell` reads like an address or a part of one, by its words
    /// alone (an administrative word, a postal code, a street word): what
    /// tells the address's columns before the places are read.
    static bool looksLikeAddress(const QString &cell);
    /// The column named as the recipient's name; -1 when none is.
    static int nameColumn(const QStringList &header);
    /// The address of a row: the cells of `columns` that hold something,
    /// joined with a blank (Thai) or a comma and a blank, a postal code
    /// always after a blank.
    static QString join(const QStringList &cells, const QList<int> &columns);
};

} // namespace addresslist
