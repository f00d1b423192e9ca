// Queries over the members of a property set: each walks the members in set
// order and applies a function object that appends to a result bag. Only
// members that are ids of objects of the set's document take part, except
// for contents, which lists every member.
#include "docmodel/docModel.h"

#include <algorithm>

namespace {

// The object a member names, or null.
const CDataObject* memberObject(const CDataDocument& doc, const CVariant& v)
{
    // Integers and strings are turned away before idVal is read, so a string that happens to spell
    // an object's name is not looked up.
    if (v.getTag() != CVariant::ID)
        return nullptr;
    return doc[v.idVal()];
}

struct COpCollectContent {
    CPropertyBag& bag;
    void operator()(const CVariant& v) const { bag.append(v); }
};

// The type name is resolved once, in the constructor, and each member is then matched by comparing
// type pointers. Without a name, every member that is an object passes.
struct COpCollectInstance {
    CPropertyBag& bag;
    const CDataDocument& doc;
    const char* typeName;
    const CDataType* type;
    COpCollectInstance(CPropertyBag& b, const char* name)
        : bag(b), doc(b.document()), typeName(name),
          type(name ? b.document().findType(name) : nullptr) {}
    void operator()(const CVariant& v) const
    {
        const CDataObject* obj = memberObject(doc, v);
        if (!obj)
            return;
        // Tests typeName and not type, because a null type can also mean a name that was not
        // found. Testing type would make an unknown name list everything.
        if (typeName && obj->type() != type)
            return;   // exact types only; an unknown name matches nothing
        bag.append(CVariant(obj->id()));
    }
};

// Looks the property up in an object's type, keeping the last answer while
// consecutive members share their type.
struct CPropertyLookup {
    const CDataDocument& doc;
    const char* name;
    // Null matches no object's type, so the first call to find does a real lookup.
    const CDataType* cachedType = nullptr;
    const CPropertyType* cachedProperty = nullptr;
    const CPropertyType* find(const CDataObject& obj)
    {
        const CDataType* t = obj.type();
        if (t != cachedType) {
            cachedType = t;
            // A null answer is kept too, so a run of objects whose type lacks the property costs
            // one lookup.
            cachedProperty = doc.findPropertyType(*t, name);
        }
        return cachedProperty;
    }
};

// The call operator changes the lookup's cache and so is not const. Members whose type lacks the
// property add nothing, and an association may add several ids, so results do not line up with
// members by position.
struct COpCollectProperty {
    CPropertyBag& bag;
    CPropertyLookup lookup;
    void operator()(const CVariant& v)
    {
        const CDataObject* obj = memberObject(lookup.doc, v);
        if (!obj)
            return;
        if (const CPropertyType* p = lookup.find(*obj))
            lookup.doc.getProperty(*p, *obj, bag);
    }
};

// Gives every member that has the property the same text. Members without it are passed over
// silently.
struct CSetterProperty {
    CDataDocument& doc;
    CPropertyLookup lookup;
    const char* text;
    void operator()(const CVariant& v)
    {
        // memberObject works on a const document, while setting needs a writable object. The
        // document is held non-const here, which is what permits the cast.
        CDataObject* obj = const_cast<CDataObject*>(memberObject(doc, v));
        if (!obj)
            return;
        if (const CPropertyType* p = lookup.find(*obj))
            doc.setProperty(*p, *obj, text);
    }
};

enum NameKind { TYPE_NAMES, PROPERTY_NAMES, ATTRIBUTE_NAMES, ASSOCIATION_NAMES };

// COpCollectTypeName, COpCollectPropertyName, COpCollectAttributeName and
// COpCollectAssociationName in one.
struct COpCollectNames {
    CPropertyBag& bag;
    NameKind kind;
    void operator()(const CVariant& v) const
    {
        const CDataObject* obj = memberObject(bag.document(), v);
        if (!obj)
            return;
        // The names are sent to the bag once per member, so three members of one type send its
        // name three times.
        switch (kind) {
        case TYPE_NAMES:
            bag.append(CVariant(CDataDocument::typeName(*obj->type())));
            break;
        case PROPERTY_NAMES:
            obj->propertyNames(bag);
            break;
        case ATTRIBUTE_NAMES:
            obj->attributeNames(bag);
            break;
        case ASSOCIATION_NAMES:
            obj->associationNames(bag);
            break;
        }
    }
};

bool live(const CDataDocument& doc)
{
    return !doc.HasBeenDeleted();
}

} // namespace

// Needs no live check, because it copies the values without looking up any object in the document.
void CDataDocQuery::contents(CPropertyBag& bag) const
{
    std::for_each(m_set.m_values.begin(), m_set.m_values.end(), COpCollectContent{ bag });
}

// Ids from the set are looked up in the bag's document, so the set and the bag must belong to the
// same one. The bag stays as it was if that document's content is gone.
void CDataDocQuery::instances(CPropertyBag& bag, const char* typeName) const
{
    if (!live(bag.document()))
        return;
    std::for_each(m_set.m_values.begin(), m_set.m_values.end(), COpCollectInstance(bag, typeName));
}

void CDataDocQuery::typeNames(CPropertyBag& bag) const
{
    if (live(bag.document()))
        std::for_each(m_set.m_values.begin(), m_set.m_values.end(), COpCollectNames{ bag, TYPE_NAMES });
}

void CDataDocQuery::propertyNames(CPropertyBag& bag) const
{
    if (live(bag.document()))
        std::for_each(m_set.m_values.begin(), m_set.m_values.end(), COpCollectNames{ bag, PROPERTY_NAMES });
}

void CDataDocQuery::attributeNames(CPropertyBag& bag) const
{
    if (live(bag.document()))
        std::for_each(m_set.m_values.begin(), m_set.m_values.end(), COpCollectNames{ bag, ATTRIBUTE_NAMES });
}

void CDataDocQuery::associationNames(CPropertyBag& bag) const
{
    if (live(bag.document()))
        std::for_each(m_set.m_values.begin(), m_set.m_values.end(), COpCollectNames{ bag, ASSOCIATION_NAMES });
}

void CDataDocQuery::getProperty(CPropertyBag& bag, const char* name) const
{
    if (!name || !live(bag.document()))
        return;
    // One function object serves the whole walk, so its cached property carries over from member
    // to member.
    COpCollectProperty op{ bag, CPropertyLookup{ bag.document(), name } };
    for (const CVariant& v : m_set.m_values)
        op(v);
}

// Reports nothing back: a null name, a deleted document and a property that no member has all
// leave quietly.
void CDataDocQuery::setProperty(const char* name, const char* text) const
{
    CDataDocument& doc = m_set.document();
    if (!name || !live(doc))
        return;
    CSetterProperty op{ doc, CPropertyLookup{ doc, name }, text };
    for (const CVariant& v : m_set.m_values)
        op(v);
}

// The same test as the set query, but run over the whole document, so results come in id order.
void instances(CPropertyBag& bag, const char* typeName)
{
    CDataDocument& doc = bag.document();
    if (!live(doc))
        return;
    COpCollectInstance op(bag, typeName);
    // Ids that name no object are dropped by the function object, so gaps in the range do no harm.
    for (long id = 0; id < doc.size(); ++id)
        op(CVariant(id));
}
