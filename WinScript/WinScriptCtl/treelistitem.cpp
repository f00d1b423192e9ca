// The tree list's records, sort order and cell-text cut.
#include "treelistitem.h"

#include <cctype>
#include <strings.h>

// Keeps a row's cell texts as fields of one delimited string and orders rows by them. Reading and
// writing both count delimiters from the start, so field numbers hold only while no cell text
// contains the delimiter. The record comparison takes one field from each record and passes the
// pair to the text comparison, which tries numbers first.
std::string CWinScriptTreeListItem::GetSubstring(int i) const
{
    size_t from = 0;
    for (int k = 0; k < i; k++) {
        size_t nl = itemString.find(m_cDelimeter, from);
        if (nl == std::string::npos)
            return std::string();
        from = nl + 1;
    }
    if (i < 0)
        return std::string();
    size_t to = itemString.find(m_cDelimeter, from);
    return itemString.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

void CWinScriptTreeListItem::SetSubstring(int i, const std::string &text)
{
    if (i < 0)
        return;
    size_t from = 0;
    for (int k = 0; k < i; k++) {
        size_t nl = itemString.find(m_cDelimeter, from);
        // The inner loop goes on from the same k, so just the missing delimiters are added: for
        // "a" and i = 3 the search fails at k = 0 and three delimiters precede the text.
        if (nl == std::string::npos) {
            // fewer fields: empty ones up to field i, then the text
            for (; k < i; k++)
                itemString += m_cDelimeter;
            itemString += text;
            return;
        }
        from = nl + 1;
    }
    size_t to = itemString.find(m_cDelimeter, from);
    itemString.replace(from, to == std::string::npos ? std::string::npos : to - from, text);
}

namespace {
// the first run of digits: its start and length (length 0 for none)
void firstDigits(const std::string &s, size_t &at, size_t &len)
{
    at = 0;
    while (at < s.size() && !isdigit((unsigned char)s[at]))
        at++;
    len = 0;
    while (at + len < s.size() && isdigit((unsigned char)s[at + len]))
        len++;
}

int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// two runs of digits as numbers, of any length: -1, 0 or 1
int compareNumbers(const std::string &a, const std::string &b)
{
    // Without leading zeros the longer run is the greater number, so nothing is converted that
    // could overflow; "007" and "7" both become "7", and "000" becomes empty.
    size_t i = a.find_first_not_of('0'), j = b.find_first_not_of('0');
    std::string x = i == std::string::npos ? "" : a.substr(i), y = j == std::string::npos ? "" : b.substr(j);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return sign(x.compare(y));
}
}  // namespace

int TreeListCompare(const std::string &a, const std::string &b)
{
    int plain = sign(strcasecmp(a.c_str(), b.c_str()));
    size_t at1, len1, at2, len2;
    firstDigits(a, at1, len1);
    firstDigits(b, at2, len2);
    if (!len1 && !len2)
        return plain;
    // These parts must match in case too, so "Item9" and "item10" get the plain order. A text
    // without digits counts whole: "item" against "item9" compares an empty run with 9 and comes
    // first.
    if (a.compare(0, at1, b, 0, at2) != 0)
        return plain;
    int n = compareNumbers(a.substr(at1, len1), b.substr(at2, len2));
    return n ? n : plain;
}

int TreeListCompareRecords(const CWinScriptTreeListItem &r1, const CWinScriptTreeListItem &r2, int column,
                           bool ascending)
{
    int r = TreeListCompare(r1.GetSubstring(column), r2.GetSubstring(column));
    return ascending ? r : -r;
}

std::string FitCellText(const std::string &text, int width, const std::function<int(const std::string &)> &extent)
{
    std::string s = text;
    bool cut = false;
    // With width 50 and 10 pixels a character the limit is 42: "abcdef" shrinks to "abcd", then
    // gives "abc...".
    while (!s.empty() && extent(s) > width - 8) {
        s.pop_back();
        cut = true;
    }
    if (!cut)
        return s;
    if (!s.empty())
        s.pop_back();
    return s + "...";
}
