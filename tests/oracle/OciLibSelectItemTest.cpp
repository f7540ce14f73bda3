// Select items of a described statement: the data type and size each column type gets under
// the data format's switches, nullability, and the size of a number whose display size the
// client cannot tell.
#include "OciLibSessionFixture.h"

#include <ostream>

namespace {

// One bit for each switch, so a case can combine them with |.
enum TItemSwitch : unsigned {
    sNone = 0,
    sInteger = 1,
    sBCD = 2,
    sNumber = 4,
    sLongString = 8,
    sFixedString = 16,
};

struct ItemCase
{
    const char* Column;
    // The TItemSwitch bits to turn on; those not named are off.
    unsigned Switches;
    TOCIVarDataType Type;
    // The expected DataSize, whose meaning depends on the type: the length of a string, the size
    // of a binary value, or the display width of an otNumber.
    ub4 Size;
};

void PrintTo(const ItemCase& C, std::ostream* Os)
{
    *Os << C.Column << " switches " << C.Switches;
}

// The order is that of the select list: the column at index i is described at position i + 1.
const char* const kColumns[] = {"V255", "V256", "V4000", "C10", "N4", "N5", "N9", "N10",
                                "N152", "N202", "N", "NEG", "D", "R", "L", "CL", "BL"};

class OciLibSelectItem : public OciLibSession
{
protected:
    void SetUp() override
    {
        OciLibSession::SetUp();
        Connect();
        // V255 is the one column declared NOT NULL, which the test of nullability needs.
        Run("CREATE TABLE T (V255 VARCHAR2(255) NOT NULL, V256 VARCHAR2(256), "
             "V4000 VARCHAR2(4000), C10 CHAR(10), N4 NUMBER(4,0), N5 NUMBER(5,0), "
             "N9 NUMBER(9,0), N10 NUMBER(10,0), N152 NUMBER(15,2), N202 NUMBER(20,2), N NUMBER, "
             "NEG NUMBER(5,-2), D DATE, R RAW(16), L LONG, CL CLOB, BL BLOB)");
        // A table of its own, because Oracle allows one LONG or LONG RAW column per table and T
        // already has L.
        Run("CREATE TABLE TLR (LR LONG RAW)");
    }
    void TearDown() override
    {
        // The statement was made on the session's environment and has to go before it.
        Statement.reset();
        OciLibSession::TearDown();
    }

    // Describes Sql on a new statement.
    void Describe(const std::string& Sql)
    {
        Statement = std::make_unique<TOCIStatement>(Env.get());
        Statement->Prepare(Sql);
        Statement->Describe(Service.get());
    }
    std::unique_ptr<TOCISelectItem> Item(int Position, unsigned Switches)
    {
        // The item refers to the current Statement, so it must not be used after another Describe
        // of the fixture replaces it.
        auto item = std::make_unique<TOCISelectItem>(Statement.get(), Position);
        item->Describe();
        // The switches may follow Describe, since the type and size are worked out from them when
        // they are asked for.
        item->EnableInteger = Switches & sInteger;
        item->EnableBCD = Switches & sBCD;
        item->EnableNumber = Switches & sNumber;
        item->EnableLongString = Switches & sLongString;
        item->EnableFixedString = Switches & sFixedString;
        return item;
    }
    std::string SelectAll()
    {
        std::string sql = "SELECT ";
        for (const char* c : kColumns)
            sql += std::string(c) + ", ";
        // Each column is followed by a comma, and ROWID closes the list, so no last comma has to
        // be removed.
        return sql + "ROWID FROM T";
    }

    std::unique_ptr<TOCIStatement> Statement;
};

class OciLibSelectItemType : public OciLibSelectItem, public testing::WithParamInterface<ItemCase>
{
};

TEST_P(OciLibSelectItemType, FollowsTheColumnTypeAndTheSwitches)
{
    const ItemCase& c = GetParam();
    int position = 0;
    if (std::string(c.Column) == "LR") {
        Describe("SELECT LR FROM TLR");
        position = 1;
    } else {
        Describe(SelectAll());
        // The 17 columns come first, so ROWID is at 18. It is not in kColumns, and the loop below
        // leaves this position as it is.
        position = static_cast<int>(std::size(kColumns)) + 1; // the ROWID
        for (size_t i = 0; i < std::size(kColumns); ++i)
            if (std::string(kColumns[i]) == c.Column)
                position = static_cast<int>(i) + 1;
    }
    auto item = Item(position, c.Switches);
    // The names are compared rather than the values, so a failure shows readable types.
    EXPECT_EQ(OCIVarDataTypeName(item->DataType()), std::string(OCIVarDataTypeName(c.Type)));
    EXPECT_EQ(item->DataSize(), c.Size);
}

// The cases sit on both sides of each limit: 255 and 256 characters, 4 and 5 digits, 9 and 10
// digits. The widths of otNumber are the precision plus 2, 15 giving 17 and 20 giving 22; a NUMBER
// without precision gets 40.
INSTANTIATE_TEST_SUITE_P(
    Table, OciLibSelectItemType,
    testing::Values(
        ItemCase{"V255", sNone, otString, 255}, ItemCase{"V255", sLongString, otString, 255},
        ItemCase{"V256", sNone, otLong, 256}, ItemCase{"V256", sLongString, otString, 256},
        ItemCase{"V4000", sNone, otLong, 4000}, ItemCase{"V4000", sLongString, otString, 4000},
        ItemCase{"C10", sNone, otString, 10}, ItemCase{"C10", sFixedString, otChar, 10},
        ItemCase{"N4", sNone, otFloat, 8}, ItemCase{"N4", sInteger, otSmallInt, 4},
        // 99 999 does not fit 16 bits, 9 999 999 999 not 32.
        ItemCase{"N5", sInteger, otInteger, 4}, ItemCase{"N9", sInteger, otInteger, 4},
        ItemCase{"N10", sInteger, otFloat, 8}, ItemCase{"N10", sInteger | sBCD, otBCD, 8},
        ItemCase{"N152", sNone, otFloat, 8}, ItemCase{"N152", sBCD, otBCD, 8},
        ItemCase{"N152", sNumber, otNumber, 17}, ItemCase{"N202", sBCD, otFloat, 8},
        ItemCase{"N202", sBCD | sNumber, otNumber, 22}, ItemCase{"N", sNone, otFloat, 8},
        ItemCase{"N", sBCD, otFloat, 8}, ItemCase{"N", sNumber, otNumber, 40},
        // A negative scale never counts as a small one.
        ItemCase{"NEG", sInteger | sBCD, otFloat, 8}, ItemCase{"D", sNone, otDateTime, 7},
        ItemCase{"R", sNone, otRaw, 16}, ItemCase{"L", sLongString, otLong, 0},
        ItemCase{"LR", sNone, otLongRaw, 0}, ItemCase{"CL", sNone, otCLOB, sizeof(void*)},
        ItemCase{"BL", sNone, otBLOB, sizeof(void*)}, ItemCase{"ROWID", sNone, otROWID, 18}));

TEST_F(OciLibSelectItem, IsNullableUnlessRequiredColumnsAreReported)
{
    Describe("SELECT V255, V256 FROM T");
    auto notNull = Item(1, sNone);
    auto nullable = Item(2, sNone);
    EXPECT_TRUE(notNull->IsNullable()); // EnableRequired starts false
    // The switch is changed on items already described, and the answer follows it. Now the NOT
    // NULL of V255 is reported, while V256 stays nullable.
    notNull->EnableRequired = nullable->EnableRequired = true;
    EXPECT_FALSE(notNull->IsNullable());
    EXPECT_TRUE(nullable->IsNullable());
}

TEST_F(OciLibSelectItem, ANumberWhoseDisplaySizeIsRefusedGetsForty)
{
    Describe("SELECT N202 FROM T");
    auto item = Item(1, sNumber);
    // The size without a fault, to show that the 40 below comes from the refusal and not from the
    // column.
    ASSERT_EQ(item->DataSize(), 22u);
    Standin("fault OCIAttrGet:3 -1 24328");
    // The same item answered 22 before, so the size is asked of the client again at each call
    // rather than kept.
    EXPECT_EQ(item->DataSize(), 40u);
    // Any other failure is raised.
    Standin("fault OCIAttrGet:3 -1 1013");
    try {
        item->DataSize();
        ADD_FAILURE() << "no error";
    } catch (const EOCINativeError& e) {
        ASSERT_GE(e.ErrorCount(), 1);
        // The error code arrives unchanged, not replaced by the fallback size.
        EXPECT_EQ(e.Errors(0).ErrorCode(), 1013);
    }
}

TEST_F(OciLibSelectItem, DescribingAPositionBeyondTheListFails)
{
    Describe("SELECT V255 FROM T");
    // The list has one column, so position 2 is the first one beyond it.
    TOCISelectItem item(Statement.get(), 2);
    EXPECT_THROW(item.Describe(), EOCINativeError);
    // After the failure the item holds no handle.
    EXPECT_EQ(item.Handle(), nullptr);
}

} // namespace
