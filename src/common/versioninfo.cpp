/*
 * Fills the version strings with fixed texts. Both version fields come from ZEP_VERSION, which
 * must be a string literal for QStringLiteral to accept it. The trademark field stays empty.
 */
#include "versioninfo.h"

TVersionInfo::TVersionInfo()
    : CompanyName(QStringLiteral("Larkspur Electronica"))
    , FileDescription(QStringLiteral("Zepcentral access-control workstation"))
    , FileVersion(QStringLiteral(ZEP_VERSION))
    , InternalName(QStringLiteral("zepcentral"))
    , LegalCopyright(QStringLiteral("Copyright (C) 2026 Larkspur Electronica"))
    , LegalTrademarks(QString())
    , OriginalFilename(QStringLiteral("zepcentral"))
    , ProductName(QStringLiteral("Zepcentral"))
    , ProductVersion(QStringLiteral(ZEP_VERSION))
    , Comments(QStringLiteral("Operator workstation for the ZEP access-control controller"))
{
}
