// Users made by CREATE USER through the stand-in client: they log on only once granted a way to.
#include "OciStandinFixture.h"

namespace {

class OciStandinUsers : public OciStandin
{
protected:
    // Runs one statement on the logged-on session.
    sword Run(const std::string& Sql)
    {
        void* stmt = nullptr;
        EXPECT_EQ(Alloc(stmt, OCI_HTYPE_STMT), OCI_SUCCESS);
        sword status = OCIStmtPrepare(static_cast<OCIStmt*>(stmt), E(), reinterpret_cast<const OraText*>(Sql.data()),
                                      static_cast<ub4>(Sql.size()), OCI_NTV_SYNTAX, OCI_DEFAULT);
        if (status == OCI_SUCCESS)
            status = OCIStmtExecute(S(), static_cast<OCIStmt*>(stmt), E(), 1, 0, nullptr, nullptr, OCI_DEFAULT);
        EXPECT_EQ(OCIHandleFree(stmt, OCI_HTYPE_STMT), OCI_SUCCESS);
        return status;
    }
    sword EndSession()
    {
        return OCISessionEnd(S(), E(), static_cast<OCISession*>(Session), OCI_DEFAULT);
    }
};

TEST_F(OciStandinUsers, NeedCreateSessionToLogOn)
{
    ASSERT_EQ(Attach("ORCL"), OCI_SUCCESS);
    ASSERT_EQ(Logon("SYSTEM", "MANAGER"), OCI_SUCCESS);
    ASSERT_EQ(Run("CREATE USER ADAMS IDENTIFIED BY WOOD"), OCI_SUCCESS) << Record(Err, 1).Text;
    ASSERT_EQ(EndSession(), OCI_SUCCESS);

    ASSERT_EQ(Logon("ADAMS", "WOOD"), OCI_ERROR);
    EXPECT_EQ(Record(Err, 1).Text, "ORA-01045: user ADAMS lacks CREATE SESSION privilege; logon denied\n");

    ASSERT_EQ(Logon("SYSTEM", "MANAGER"), OCI_SUCCESS);
    ASSERT_EQ(Run("GRANT CREATE SESSION TO ADAMS"), OCI_SUCCESS) << Record(Err, 1).Text;
    ASSERT_EQ(EndSession(), OCI_SUCCESS);
    EXPECT_EQ(Logon("ADAMS", "wood"), OCI_SUCCESS);
    ASSERT_EQ(EndSession(), OCI_SUCCESS);
    // Users added through the test control log on as they always did.
    EXPECT_EQ(Logon("SCOTT", "TIGER"), OCI_SUCCESS);
    ASSERT_EQ(EndSession(), OCI_SUCCESS);
}

} // namespace
