#include "patterns.h"

#include "navbase/regexpr.h"

#include <cstring>

namespace {
BrokenREsExchange exchangeD = nullptr;
}

void set_broken_REs_exchange(BrokenREsExchange exchange) { exchangeD = exchange; }

MRegExp::MRegExp(const char *text) : textD(text ? text : ""), allD(textD == "*")
{
    expressionD.reserve(textD.size() * 2 + 2);
    expressionD += '^';
    for (char c : textD) {
        switch (c) {
        case '*': expressionD += ".*"; break;
        case '?': expressionD += '.'; break;
        case '@': expressionD += '*'; break;
        default: expressionD += c; break;
        }
    }
    expressionD += '$';
}

int MRegExp::match(const char *name) const
{
    if (allD && !(name && strchr(name, '\n')))
        return 1;
    Regexpr re(expressionD.c_str(), name ? name : "", 255);
    const char *s = nullptr, *e = nullptr;
    return re.find_first(&s, &e) ? 1 : 0;
}

int MRegExp::match(const std::vector<std::string> &names) const
{
    for (const auto &n : names)
        if (match(n.c_str()))
            return 1;
    return 0;
}

MRegExp *MRegExps::append(const char *text)
{
    listD.push_back(std::make_unique<MRegExp>(text));
    return listD.back().get();
}

MRegExp *MRegExps::match(const char *name) const
{
    for (const auto &p : listD)
        if (p->match(name))
            return p.get();
    return nullptr;
}

MRegExp *MRegExps::find(const char *text) const
{
    for (const auto &p : listD)
        if (std::string(p->text()) == (text ? text : ""))
            return p.get();
    return nullptr;
}

std::unique_ptr<MRegExp> MRegExps::take(MRegExp *pattern)
{
    for (auto it = listD.begin(); it != listD.end(); ++it)
        if (it->get() == pattern) {
            std::unique_ptr<MRegExp> out = std::move(*it);
            listD.erase(it);
            return out;
        }
    return nullptr;
}

void MRegExps::store(FILE *file) const
{
    for (const auto &p : listD)
        p->store(file);
}

std::string MRegExps::format_list() const
{
    std::string out;
    for (const auto &p : listD) {
        out += p->text();
        out += ';';
    }
    out += '0';
    return out;
}

void MRegExps::remove_matching(const std::vector<std::string> &names, MRegExps *removed)
{
    for (auto it = listD.begin(); it != listD.end();) {
        if ((*it)->match(names)) {
            removed->listD.push_back(std::move(*it));
            it = listD.erase(it);
        } else {
            ++it;
        }
    }
}

void MRegExps::merge(MRegExps *other)
{
    for (auto &p : other->listD)
        listD.push_back(std::move(p));
    other->listD.clear();
}

int MRegExps::get_broken_REs_to_remove(const std::vector<std::string> &names, MRegExps *removed)
{
    remove_matching(names, removed);
    if (removed->empty())
        return 1;
    int answer = exchangeD ? exchangeD(removed->format_list().c_str()) : 1;
    if (answer == 0) {
        merge(removed);
        return 0;
    }
    return 1;
}
