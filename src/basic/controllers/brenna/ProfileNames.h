#pragma once
// Names of imported and exported support profiles: the numbering of a name that is already
// taken ("Tour" -> "Tour (1)", "Tour (1)" -> "Tour (2)") and the file name an export suggests.
#include <QString>
#include <QStringList>

namespace gantrel::basic::controllers {

class ProfileNames
{
public:
    ProfileNames() = delete;

    // A name that none of `names` is: name itself when free, otherwise the name with its last
    // parenthesised number raised by one (text after it dropped), or with " (1)" appended.
    // A number that does not fit 32 bits counts as no number.
    static QString findIncrementalName(const QStringList& names, const QString& name);
    // "<name>.xml" with path separators and control characters as "_".
    static QString suggestedExportFileName(const QString& name);
};

} // namespace gantrel::basic::controllers
