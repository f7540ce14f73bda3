// The provider side of the data-set layer: the parameter list, the update error, and what a
// data set answers a provider when it does not override the provider operations.
#include "BareDataSet.h"
#include "framework/DB.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A data set with no rows, for the provider defaults and the error's component prefix.
using harness::TBareDataSet;

template <typename F>
std::string MessageOf(F&& Action)
{
    try {
        Action();
    } catch (const Exception& E) {
        return E.Message();
    }
    return "(no error)";
}

TEST(Params, FindByNameIgnoresCaseAndNamesTheOwnerWhenMissing)
{
    TBareDataSet dataSet(nullptr);
    dataSet.SetName("Orders");
    TParams params(&dataSet);
    TParam* id = params.CreateParam(ftInteger, "Id", ptInput);
    TParam* text = params.Add();
    text->SetName("ＮＡＭＥ");
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params.Items(1), text);
    EXPECT_EQ(params.FindParam("ID"), id);
    EXPECT_EQ(params.ParamByName("iD"), id);
    EXPECT_EQ(params.FindParam("ＮＡＭＥ"), text);
    EXPECT_EQ(params.FindParam("I"), nullptr);
    EXPECT_EQ(MessageOf([&] { params.ParamByName("CODE"); }),
              "Orders: パラメータ 'CODE' が見つかりません");
    EXPECT_EQ(MessageOf([&] { TParams().ParamByName("CODE"); }),
              "パラメータ 'CODE' が見つかりません");
    EXPECT_THROW(params.Items(2), EListError);
}

// A value binds the parameter, null included; only an unassigned value leaves it unbound, and
// a clear keeps the flag.
TEST(Params, BoundFollowsTheValueAndAssignCopies)
{
    TParams source;
    TParam* p = source.CreateParam(ftString, "A", ptInputOutput);
    EXPECT_FALSE(p->Bound());
    p->SetValue(Variant::Null());
    EXPECT_TRUE(p->Bound());
    EXPECT_TRUE(p->IsNull());
    p->SetValue(Variant());
    EXPECT_FALSE(p->Bound());
    p->SetValue(Variant("x"));
    EXPECT_TRUE(p->Bound());
    EXPECT_FALSE(p->IsNull());

    TParams copy;
    copy.Add();
    copy.Add();
    copy.Assign(source);
    ASSERT_EQ(copy.Count(), 1);
    TParam* c = copy.Items(0);
    EXPECT_NE(c, p);
    EXPECT_EQ(c->Name(), "A");
    EXPECT_EQ(c->DataType(), ftString);
    EXPECT_EQ(c->ParamType(), ptInputOutput);
    EXPECT_EQ(c->Value().AsString(), "x");
    EXPECT_TRUE(c->Bound());

    p->Clear();
    EXPECT_TRUE(p->IsNull());
    EXPECT_TRUE(p->Bound());
    EXPECT_EQ(c->Value().AsString(), "x"); // the copy is its own
    copy.Assign(copy);
    EXPECT_EQ(copy.Count(), 1);
    copy.Clear();
    EXPECT_EQ(copy.Count(), 0);
}

// The error keeps its own copy of the exception it was made from, with its type, through a
// copy, a clone and a rethrow.
TEST(UpdateError, KeepsTheOriginalExceptionThroughCopies)
{
    std::unique_ptr<Exception> clone;
    {
        EConvertError original("bad number");
        EUpdateError error("native", "context", 7, 3, &original);
        clone = error.Clone();
    }
    auto* copy = dynamic_cast<EUpdateError*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Message(), "native");
    EXPECT_EQ(copy->Context(), "context");
    EXPECT_EQ(copy->ErrorCode(), 7);
    EXPECT_EQ(copy->PreviousError(), 3);
    ASSERT_NE(copy->OriginalException(), nullptr);
    EXPECT_EQ(copy->OriginalException()->ClassName(), "EConvertError");
    EXPECT_EQ(copy->OriginalException()->Message(), "bad number");
    try {
        copy->Rethrow();
    } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.ClassName(), "EUpdateError");
    }
    EXPECT_EQ(EUpdateError("m", "", 0, 0, nullptr).OriginalException(), nullptr);
}

// A data set that answers nothing of its own: no transaction, no SQL, no parameters, no delta
// written; a statement or execution is refused rather than passed off as done.
TEST(DataSetProvider, DefaultsAnswerNeutrallyAndRefuseToRun)
{
    TBareDataSet dataSet(nullptr);
    dataSet.SetName("Bare");
    EXPECT_FALSE(dataSet.PSInTransaction());
    EXPECT_FALSE(dataSet.PSIsSQLBased());
    EXPECT_FALSE(dataSet.PSIsSQLSupported());
    EXPECT_EQ(dataSet.PSGetTableName(), "");
    EXPECT_EQ(dataSet.PSGetParams(), nullptr);
    EXPECT_FALSE(dataSet.PSUpdateRecord(ukModify, &dataSet));
    TDataSet* result = &dataSet;
    EXPECT_THROW(dataSet.PSExecuteStatement("select 1 from dual", nullptr, &result),
                 EDatabaseError);
    EXPECT_EQ(result, nullptr);
    EXPECT_THROW(dataSet.PSExecute(), EDatabaseError);

    EUpdateError previous("first", "", 12, 0, nullptr);
    const Exception failure("second");
    for (EUpdateError* prev : {static_cast<EUpdateError*>(nullptr), &previous}) {
        std::unique_ptr<EUpdateError> error = dataSet.PSGetUpdateException(failure, prev);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->Message(), "second");
        EXPECT_EQ(error->ErrorCode(), 0);
        EXPECT_EQ(error->PreviousError(), prev ? 12 : 0);
        ASSERT_NE(error->OriginalException(), nullptr);
        EXPECT_EQ(error->OriginalException()->Message(), "second");
    }
}

} // namespace
