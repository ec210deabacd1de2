/*
 * A repair report is kept as compact JSON in the setting "RepairReport" and read back once.
 * keepRepairReport stores the file's absolute path with the device and inode numbers carried in
 * the report. takeKeptRepairReport uses them to tell whether the file now at the path is the one
 * the report describes. Any kept text is cleared when it is taken, whether or not it matches.
 * forgetRepairReport clears it once the report has been shown.
 */
#include "platform/KeptRepairReport.h"

#include "platform/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace {

const QString kSetting = QStringLiteral("RepairReport");

QString absolute(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

void keepRepairReport(const QString &path, const engine::RepairReport &report)
{
    QJsonArray tables;
    // Counts are stored as JSON doubles, which stay exact up to 2^53, and are read back as qint64.
    for (const engine::TableReport &t : report.compact.perTable)
        tables.append(QJsonObject{{QStringLiteral("table"), t.table},
                                  {QStringLiteral("saved"), double(t.saved)},
                                  {QStringLiteral("lost"), double(t.lost)},
                                  {QStringLiteral("lostExact"), t.lostExact},
                                  {QStringLiteral("readable"), t.readable},
                                  {QStringLiteral("lostAtMost"), double(t.lostAtMost)},
                                  {QStringLiteral("countedUpTo"), double(t.countedUpTo)}});
    const QJsonObject kept{{QStringLiteral("path"), absolute(path)},
                           {QStringLiteral("device"), QString::number(report.device)},
                           {QStringLiteral("inode"), QString::number(report.inode)},
                           {QStringLiteral("backup"), report.backupPath},
                           {QStringLiteral("rowsCopied"), double(report.compact.rowsCopied)},
                           {QStringLiteral("rowsLost"), double(report.compact.rowsLost)},
                           {QStringLiteral("tables"), tables}};
    SaveSetting(kSetting, QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact)));
}

std::optional<engine::RepairReport> takeKeptRepairReport(const QString &path)
{
    const QString text = GetSetting(kSetting);
    if (text.isEmpty())
        return std::nullopt;
    // Cleared before any check, so a report that fails the checks, or text that does not parse, is
    // never offered again.
    forgetRepairReport();
    const QJsonObject kept = QJsonDocument::fromJson(text.toUtf8()).object();
    struct stat st {};
    // A repair killed before its copy took the file's place: the report is about no file there.
    if (kept.value(QStringLiteral("path")).toString() != absolute(path)
        || ::stat(QFile::encodeName(path).constData(), &st) != 0
        || QString::number(quint64(st.st_dev)) != kept.value(QStringLiteral("device")).toString()
        || QString::number(quint64(st.st_ino)) != kept.value(QStringLiteral("inode")).toString())
        return std::nullopt;
    engine::RepairReport report;
    report.backupPath = kept.value(QStringLiteral("backup")).toString();
    // Taken from the fresh stat, whose numbers have just been found equal to the stored text.
    report.device = quint64(st.st_dev);
    report.inode = quint64(st.st_ino);
    report.compact.rowsCopied = qint64(kept.value(QStringLiteral("rowsCopied")).toDouble());
    report.compact.rowsLost = qint64(kept.value(QStringLiteral("rowsLost")).toDouble());
    for (const QJsonValue &value : kept.value(QStringLiteral("tables")).toArray()) {
        const QJsonObject t = value.toObject();
        engine::TableReport table;
        table.table = t.value(QStringLiteral("table")).toString();
        table.saved = qint64(t.value(QStringLiteral("saved")).toDouble());
        table.lost = qint64(t.value(QStringLiteral("lost")).toDouble());
        // For a missing key, lostExact and readable default to true and lostAtMost to -1; the
        // other counts read as 0.
        table.lostExact = t.value(QStringLiteral("lostExact")).toBool(true);
        table.readable = t.value(QStringLiteral("readable")).toBool(true);
        table.lostAtMost = qint64(t.value(QStringLiteral("lostAtMost")).toDouble(-1));
        table.countedUpTo = qint64(t.value(QStringLiteral("countedUpTo")).toDouble());
        report.compact.perTable << table;
        // compact.tables gets each table's name in the same order as perTable.
        report.compact.tables << table.table;
    }
    return report;
}

void forgetRepairReport()
{
    // The empty value is what takeKeptRepairReport reads as no kept report.
    SaveSetting(kSetting, QString());
}
