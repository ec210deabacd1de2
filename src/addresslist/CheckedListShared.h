#pragma once

// What a job of CheckedList shares with the list while it runs (private to
// CheckedList's two files).
#include "addresslist/CheckedList.h"

#include <QMutex>

namespace addresslist {

struct CheckedList::Shared {
    std::atomic_bool cancelled{false};
    std::atomic<qint64> done{0}, total{0};
    std::atomic<int> job{int(Job::None)}; // Loading turns into Checking

    // The job's input, copied when it starts.
    QString path;
    CsvFormat format;
    QList<int> columns;
    std::vector<qint64> offsets;       // of the rows, to find them again
    QHash<int, QString> edits;
    QHash<int, quint32> choices;       // the place chosen, by row
    std::shared_ptr<const places::PlaceData> data;

    // Under `mutex`: what came in since the last poll, and the end.
    QMutex mutex;
    std::vector<Row> newRows;
    std::vector<Result> results;
    std::shared_ptr<const places::PlaceData> loaded;
    bool finished = false;
    QString error;
    bool changed = false; // the file is no longer the one read


    void fail(const QString &message)
    {
        const QMutexLocker lock(&mutex);
        error = message;
        finished = true;
    }
    void fileChanged()
    {
        const QMutexLocker lock(&mutex);
        changed = true;
        finished = true;
    }
    void finish()
    {
        const QMutexLocker lock(&mutex);
        finished = true;
    }
};

} // namespace addresslist
