#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The program's pictures. They are drawn by tools/drawresources, committed as
// PNG files beside this header and compiled into the program (resources.qrc).
// Every call reads its picture from the compiled-in resources; a number or key
// outside the ranges below gives a null picture.

/// Pictures per banner set: the banner box's own and the 14 of its image array.
constexpr int kBannerPictureCount = 15;

/// Banner picture `index` of the English set (`english` true) or the Thai set,
/// 629 x 88. Index 0 is the banner box's own picture, shown before the first
/// change; 1..14 are the pictures of its image array, Image1/Image2(0..13).
QPixmap bannerPicture(bool english, int index);

/// Toolbar image `number`, 1..22, 24 x 22. The record buttons use 11 First,
/// 12 Previous, 13 Next, 14 Last, 15 New, 16 Restore, 17 Save, 18 Correct,
/// 19 Delete, 20 Close, 21 Save Recurring, 22 Use Recurring. Qt draws the
/// disabled look itself.
QIcon toolbarIcon(int number);

/// The tree's image keys in image-list order: "closed", "cylinder", "leaf",
/// "open", "smlBook".
QStringList treeImageKeys();

/// Tree image `key` (one of treeImageKeys(), case-sensitive), 13 x 13.
QPixmap treeImage(const QString &key);

/// The about box's picture of the program, 96 x 94.
QPixmap programPicture();

/// The program's window icon: the same emblem at 32 x 32 and 64 x 64.
QIcon programIcon();

/// Thai for the texts of Qt's own dialogs and buttons (message-box buttons,
/// the font dialog, the text fields' menus), as a translation file's path in
/// the compiled-in resources.
QString qtThaiTranslation();

/// The pointer shown over the banner: a 32 x 32 pointing hand whose hot spot
/// is the tip of the index finger.
QCursor bannerCursor();
