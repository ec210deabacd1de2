/*
 * Picks the badge and the tip text for one banner from two parallel tables of fifteen strings, one
 * per language, and returns them as a BannerTip converted from UTF-8. Entry 0 of each table is the
 * download banner, so it alone gets the download badge in place of the tip badge.
 */
#include "BannerTips.h"

#include <QStringList>

namespace draw {

namespace {

// The same fifteen tips in both languages. Only the Thai banner box opens the
// download page on a click, so only tip 0 speaks of clicking the banner.
// Thai has no spaces between words: a "\n" marks where a long tip breaks.
const char *const kEnglish[kBannerCount] = {
    "Click here to visit the download page",
    "Click a province in the tree to list its districts",
    "Choose a row in the list, then open the record tab to see it in full",
    "Press Enter in the postal-code field to jump to a code",
    "Find a record by code, district or province: pick the order, type, then Search",
    "List the records in order of postal code, district or province",
    "Step through the records with First, Previous, Next and Last (Ctrl+W, E, R, T)",
    "Correct a record with Edit (Ctrl+A), then Save (Ctrl+S)",
    "Add a postal code with New (Ctrl+N); Restore (Ctrl+U) drops what you have not saved",
    "File > Language switches between English and Thai",
    "File > Fonts chooses the typeface and size of the postal-code window",
    "Several copies can share one database: a record being corrected elsewhere is shown as locked",
    "Help > Contents opens the help in the language you are using",
    "Every record keeps its post\u00A0office and a note of your own",
    "Your directory is kept in an encrypted, password-protected database",
};

// Kept in the same order as kEnglish, so one index gives the same tip in either language; each
// "\n" is the break for a line too long for the banner.
const char *const kThai[kBannerCount] = {
    "คลิกที่นี่เพื่อไปยังหน้าดาวน์โหลด",
    "คลิกชื่อจังหวัดในแผนผัง\nเพื่อดูรายชื่ออำเภอของจังหวัดนั้น",
    "เลือกแถวในรายการ แล้วเปิดแท็บรายละเอียด\nเพื่อดูข้อมูลครบทุกช่อง",
    "กด Enter ในช่องรหัสไปรษณีย์\nเพื่อไปยังรหัสนั้นทันที",
    "ค้นหาตามรหัส อำเภอ หรือจังหวัด: เลือกการเรียงลำดับ\nพิมพ์คำค้น แล้วกดค้นหา",
    "เรียงรายการตามรหัสไปรษณีย์ อำเภอ\nหรือจังหวัดได้ตามต้องการ",
    "เลื่อนดูทีละรายการด้วยปุ่มแรก ก่อนหน้า ถัดไป\nและสุดท้าย (Ctrl+W, E, R, T)",
    "แก้ไขรายการด้วยปุ่มแก้ไข (Ctrl+A)\nแล้วกดบันทึก (Ctrl+S)",
    "เพิ่มรหัสไปรษณีย์ด้วยปุ่มใหม่ (Ctrl+N)\nและยกเลิกสิ่งที่ยังไม่บันทึกด้วยปุ่มคืนค่า (Ctrl+U)",
    "สลับภาษาไทยและภาษาอังกฤษ\nได้ที่เมนูแฟ้ม > Language",
    "เลือกแบบและขนาดตัวอักษรของหน้าต่างรหัสไปรษณีย์\nได้ที่เมนูแฟ้ม > Fonts",
    "เปิดฐานข้อมูลเดียวกันพร้อมกันหลายโปรแกรมได้\nรายการที่ผู้อื่นกำลังแก้ไขจะแสดงว่าถูกล็อกอยู่",
    "เมนูวิธีใช้ > สารบัญวิธีใช้\nเปิดคู่มือในภาษาที่คุณใช้อยู่",
    "ทุกรายการเก็บชื่อที่ทำการไปรษณีย์\nและบันทึกเพิ่มเติมของคุณได้",
    "ข้อมูลทั้งหมดเก็บอยู่ในฐานข้อมูล\nที่เข้ารหัสและป้องกันด้วยรหัสผ่าน",
};

} // namespace

// `index` must lie in 0..kBannerCount-1, because it indexes both tables directly with no check.
BannerTip bannerTip(bool english, int index)
{
    // Only index 0 is the download banner; every other index gets the plain tip badge.
    const bool download = index == 0;
    if (english)
        return {download ? "DOWNLOAD" : "TIP", QString::fromUtf8(kEnglish[index])};
    // The Thai badges are converted from UTF-8 at each call, just as the tip texts are.
    return {download ? QString::fromUtf8("ดาวน์โหลด") : QString::fromUtf8("เคล็ดลับ"),
            QString::fromUtf8(kThai[index])};
}

} // namespace draw
