#pragma once

#include "places/PlaceTypes.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace places {

/// The words Thai addresses put before (English ones also after) the name of
/// an administrative area: ตำบล / ต. / แขวง, อำเภอ / อ. / เขต, จังหวัด / จ.,
/// Tambon, Khwaeng, Sub-district, Amphoe, Khet, District, Province.
class AdministrativeWords {
public:
    struct Word {
        QString text;
        Level level;
        bool thai;      ///< written joined to the name that follows
        bool afterName; ///< English writes it after the name ("Pathum Wan District")
    };

    /// Every word, longest first within each script.
    static const QList<Word> &all();

    /// The word that starts at `pos` of `text`, or nullptr. A Thai word must
    /// not follow a Thai letter; a Latin one is a whole word (letter case and
    /// the blank or hyphen of "Sub-district" do not matter). `length` receives
    /// how many characters it takes in `text`.
    static const Word *at(QStringView text, qsizetype pos, qsizetype *length = nullptr);

    /// `query` without the words a user may type around a name: any at its
    /// start, and the English words that follow a name at its end ("Sam
    /// Tambon" keeps its Tambon). Unchanged when nothing else is left.
    static QString strip(const QString &query);
};

} // namespace places
