// TOCIDM: the dictionary queries the library needs for its object lists (tables, packages,
// procedures, sequences and the procedures of a package), one process-wide instance made on
// first use. InstallOCIDMHooks answers GetObjectsList kinds 2 to 5 through it.
#pragma once

#include "framework/Classes.h"

#include <string>

class TOCIQuery;

class TOCIDM : public TComponent
{
public:
    explicit TOCIDM(TComponent* AOwner);
    std::string ClassName() const override { return "TOCIDM"; }

    // Tables and views, packages, stand-alone procedures and functions, and sequences, each
    // with the synonyms pointing to them; a name carries its owner and "." unless the owner is
    // the current user (or PUBLIC, for a synonym). The macro system filters out SYS and SYSTEM.
    TOCIQuery* qrSelObjs() const { return FSelObjs; }
    TOCIQuery* qrPacks() const { return FPacks; }
    TOCIQuery* qrProcs() const { return FProcs; }
    TOCIQuery* qrSeqs() const { return FSeqs; }
    // The procedures and functions of package :P of owner :O (null: the current user),
    // directly or through a synonym of PUBLIC, the user or :O.
    TOCIQuery* qrPackProcs() const { return FPackProcs; }
    // Column defaults and CHECK conditions of table :TABNAME of :OWNER (null: the current
    // user); no list runs them.
    TOCIQuery* qrTabDefaults() const { return FTabDefaults; }
    TOCIQuery* qrTabCons() const { return FTabCons; }

    // Fills List with the first field of every row of Query on the named database. An open
    // query on the same database is walked again from its first row; nothing is executed anew.
    void ListObjects(TOCIQuery* Query, const std::string& DatabaseName, TStrings* List,
                     bool IncludeSystem);
    // Package is [owner.]name, each part a name as the user writes it.
    void ListPackageProcedures(const std::string& DatabaseName, const std::string& Package,
                               TStrings* List);

private:
    TOCIQuery* NewQuery(const std::string& Name, const std::string& Text);
    static void UseDatabase(TOCIQuery* Query, const std::string& DatabaseName);
    static void Fill(TOCIQuery* Query, TStrings* List);

    TOCIQuery *FSelObjs, *FPacks, *FProcs, *FSeqs, *FPackProcs, *FTabDefaults, *FTabCons;
};

// The process-wide module, made on first use.
TOCIDM* OCIDM();

void ListTables(const std::string& DatabaseName, TStrings* List, bool IncludeSystem);
void ListPackages(const std::string& DatabaseName, TStrings* List, bool IncludeSystem);
void ListProcedures(const std::string& DatabaseName, TStrings* List, bool IncludeSystem);
void ListSequences(const std::string& DatabaseName, TStrings* List, bool IncludeSystem);
void ListPackageProcedures(const std::string& DatabaseName, const std::string& Package, TStrings* List);

// The database's object lists of kinds 2 to 5 through the module: 2 tables, 3 packages, 4 the
// procedures of the named package or, without a name, the stand-alone ones, 5 sequences.
void InstallOCIDMHooks();
