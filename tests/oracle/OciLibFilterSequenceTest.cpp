// NEXTVAL and CURRVAL in expressions of an Oracle data set, against a stand-in sequence.
#include "OciDataSetFixture.h"

#include "oracle/OciLibFilter.h"
#include "oracle/OciLibSequence.h"

#include <gtest/gtest.h>

namespace {

class TSequenceDataSet : public TTextDataSet
{
public:
    using TTextDataSet::TTextDataSet;
    using TOCIDataSet::DoAfterPost;
};

class OciExprSequence : public OciDataSet
{
protected:
    void SetUp() override
    {
        OciDataSet::SetUp();
        InstallOCISequenceHooks();
        Exec("CREATE SEQUENCE EMP_SEQ");
        DataSet = NewTextDataSet<TSequenceDataSet>("SELECT 1 AS N FROM DUAL");
    }
    double Eval(const std::string& Text)
    {
        return Parser.ParseExpression(DataSet, Text, "", pfArithmetic | pfAssign, 0)
            ->Evaluate()
            .AsDouble();
    }

    TSequenceDataSet* DataSet = nullptr;
    TOCIExpressionParser Parser;
};

TEST_F(OciExprSequence, NextValIsTheRecordsUntilPostedUnlessPostedAtOnce)
{
    auto expr = Parser.ParseExpression(DataSet, "NEXTVAL('EMP_SEQ')", "", pfArithmetic | pfAssign, 0);
    EXPECT_THROW(expr->Evaluate(), EDatabaseError); // the data set must be active
    DataSet->Open();
    EXPECT_EQ(Eval("NEXTVAL('EMP_SEQ')"), 1);
    EXPECT_EQ(Eval("NEXTVAL('EMP_SEQ')"), 1);
    EXPECT_EQ(Eval("CURRVAL('EMP_SEQ')"), 1);
    // The record is posted: the next record gets a new number.
    DataSet->DoAfterPost();
    EXPECT_EQ(Eval("NEXTVAL('EMP_SEQ')"), 2);
    DataSet->DoAfterPost();
    EXPECT_EQ(Eval("NEXTVAL('EMP_SEQ', True)"), 3);
    EXPECT_EQ(Eval("NEXTVAL('EMP_SEQ', True)"), 4);
    EXPECT_EQ(Eval("CURRVAL('EMP_SEQ')"), 4);
}

} // namespace
