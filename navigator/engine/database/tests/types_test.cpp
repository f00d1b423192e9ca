// Type descriptors answered by the type interface that knows no types,
// external variables and objects under construction.
#include "dbtest.h"

#include <cstring>

// With the default interface a non-zero index is undefined but still has a spelling, while the
// questions asked here about index 0 are answered by DType itself.
TEST_F(EngineDb, DescriptorsGiveTheUndefinedAnswers)
{
    DType null_type;   // index 0: no type at all
    DType undefined(7);
    struct Case {
        const char *what;
        DType *t;
        int ptype;
        const char *spelling;   // nullptr: none
        long size;
    } cases[] = {
        {"null", &null_type, 23, nullptr, 0},
        {"undefined", &undefined, 23, "<Undefined Type>", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.t->ptype(), c.ptype);
        if (c.spelling)
            EXPECT_STREQ(c.t->dspec(), c.spelling);
        else
            EXPECT_EQ(c.t->dspec(), nullptr);
        EXPECT_EQ(c.t->size(), c.size);
        EXPECT_FALSE(c.t->isa_ptr());
        EXPECT_FALSE(c.t->isa_class_ptr());
        EXPECT_EQ(c.t->next_type(), nullptr);
        EXPECT_FALSE(c.t->integer_ptype());
    }
    EXPECT_EQ(null_type.classp(), nullptr);
    EXPECT_EQ(null_type.enum_name(1), nullptr);
    EXPECT_STREQ(undefined.enum_name(1), "NotAnEnum!");
    EXPECT_EQ(faults().find("attempt to get size of undefined type, index = 7") != std::string::npos, true);
    EXPECT_EQ(faults().find("index = 0"), std::string::npos);   // the null type asks nothing

    // A class type asks for its class's name, which the interface does not know.
    create_database_tables();
    // classp looks a name up only when the global class table exists, so the tables come first;
    // otherwise the interface would not be asked and no fault written.
    DType class_type(9);
    // A code set by hand counts as already learnt, so ptype does not ask the interface, which
    // would answer 23.
    class_type.set_ptype(TC_CLASS);
    EXPECT_EQ(class_type.classp(), nullptr);
    EXPECT_NE(faults().find("No class! (index = 9)"), std::string::npos);

    DType enum_type(4);
    enum_type.set_ptype(TC_ENUM);
    EXPECT_STREQ(enum_type.enum_name(2), "<Undefined Type>");
}

TEST_F(EngineDb, ClassTypesBitFieldsAndCopies)
{
    Class shape("Shape", 12, 5);
    ASSERT_NE(shape.type, nullptr);
    EXPECT_EQ(shape.type->ptype(), TC_CLASS);   // known without asking
    EXPECT_EQ(shape.type->classp(), &shape);
    EXPECT_EQ(shape.type->size(), 12);
    // The size came from the class record; asking dbx_type_size would have written a fault.
    EXPECT_EQ(faults(), "");
    Class plain("Plain", 0);
    EXPECT_EQ(plain.type, nullptr);

    DType bits(3);
    bits.set_ptype(TC_BITFIELD);
    bits.set_bitfield(0, 3);
    EXPECT_STREQ(bits.dspec(), "<Undefined Type> : 3");
    char small[8];
    bits.decl(small, sizeof small);
    EXPECT_STREQ(small, "<Undefi");   // a caller's area is never overrun

    DType copy(bits);
    EXPECT_STREQ(copy.dspec(), "<Undefined Type> : 3");
    EXPECT_NE(copy.dspec(), bits.dspec());   // its own spelling
    DType filled;
    filled.fill(bits);
    EXPECT_EQ(filled.index(), 3u);
    EXPECT_EQ(filled.numberbits(), 3);

    // Same index, or both integer kinds, or equal spellings of one code.
    DType a(10), b(10), c(11), i1(12), i2(13), p1(14), p2(15);
    // Code 1 lies in the integer range 0 to 5, and 11 is TC_CHAR, which also counts as an integer,
    // so sametype accepts the pair although the codes differ.
    i1.set_ptype(1);
    i2.set_ptype(11);
    p1.set_ptype(TC_POINTER);
    p2.set_ptype(TC_POINTER);
    EXPECT_TRUE(a.sametype(b));
    EXPECT_TRUE(i1.sametype(i2));
    EXPECT_FALSE(i1.sametype(p1));
    EXPECT_TRUE(p1.sametype(p2));   // both spell "<Undefined Type>"
    // p1 is a pointer, but the interface gives 0 as its next index, so there is no pointed-to type
    // to test for a character code.
    EXPECT_FALSE(p1.isa_string_ptr());
    // The indexes differ, but both have code 23 and the same undefined spelling.
    EXPECT_TRUE(a.sametype(c));
}

TEST_F(EngineDb, ExternalVariablesAndTheGlobalListEnd)
{
    ExtVars vars;
    Reply empty;
    vars.format_data_members_list(&empty);
    EXPECT_EQ(empty.text(), "0;0");

    vars.add(new Static("counter", 0x1000));
    vars.add(new Global("total", 0x2000));
    vars.add(new Const("limit", 42));
    Reply r;
    vars.format_data_members_list(&r);
    // These variables keep the null type, whose spelling is empty, so only the spaces of the
    // format remain: two after static and const, one before total.
    EXPECT_EQ(r.text(), "static  counter; total;const  limit;0;0");
    EXPECT_STREQ(vars.find_name(0x2000), "total");
    EXPECT_EQ(vars.find_name(0x3000), nullptr);
    EXPECT_EQ(vars.find_name(0), nullptr);   // a constant has no address

    DType *type = nullptr;
    GPtr where;
    ASSERT_TRUE(vars.type_and_ptr("limit", &type, &where));
    EXPECT_EQ(where.kind, 1u);
    // The constant's pointer leads to the value held in the Const itself, so it can be read here.
    EXPECT_EQ(where.pexpand(static_cast<long *>(nullptr)), 42);
    ASSERT_TRUE(vars.type_and_ptr("counter", &type, &where));
    EXPECT_EQ(where.rm_ptr(), 0x1000u);
    EXPECT_FALSE(vars.type_and_ptr("nothing", &type, &where));
    // A failed lookup still overwrites both results, so nothing from counter is left in them.
    EXPECT_EQ(type, &null_dtype);
    EXPECT_EQ(where.abs(), 0u);

    vars.relocate(nullptr, 0x10);
    EXPECT_STREQ(vars.find_name(0x1010), "counter");

    // A module's global data-member listing is its variables' list end.
    MlookUp modules;
    modules.add("/p/a.cpp");
    modules.add("/p/b.cpp");
    Reply globals;
    modules.format_global_data_members_list(&globals);
    // Each of the two modules has no variables and writes "0;0", with no separator between them.
    EXPECT_EQ(globals.text(), "0;00;0");
    DType *t = nullptr;
    EXPECT_FALSE(modules.extvars_type_and_ptr("x", &t, &where));
}

TEST_F(EngineDb, ObjectsUnderConstruction)
{
    Class c("Derived", 40);
    c.extras_to_set().base_size = 8;
    c.extras_to_set().non_virtual_size = 32;
    NewObjects stack;
    // The stack must be installed before the objects are made, because their constructors push
    // only when newobjects is set.
    newobjects = &stack;
    {
        NewObject outer(0x1000, &c, nullptr);
        NewObject inner(0x2000, &c, nullptr);
        EXPECT_EQ(stack.depth(), 2);
        EXPECT_EQ(stack.top(), &inner);
        struct Case {
            uint32_t address;
            int base, aggr;
        } cases[] = {
            {0x1000, 2, 0}, {0x1004, 1, 0}, {0x1008, 0, 1}, {0x101f, 0, 1},
            {0x1020, 1, 0}, {0x1027, 1, 0}, {0x1028, 0, 0}, {0x0fff, 0, 0},
        };
        // With size 40 the object ends before 0x1028: the base part is 0x1000 to 0x1007, its own
        // members 0x1008 to 0x101f and the virtual-base part 0x1020 to 0x1027.
        for (const Case &k : cases) {
            SCOPED_TRACE(k.address);
            EXPECT_EQ(outer.has_base_object(k.address), k.base);
            EXPECT_EQ(outer.has_aggr_object(k.address), k.aggr);
        }
    }
    // Leaving the block destroyed inner and then outer, and each popped one entry.
    EXPECT_EQ(stack.depth(), 0);
    EXPECT_EQ(stack.pop(), 0);
    // The stack is a local, so the global must not keep pointing at it.
    newobjects = nullptr;
}
