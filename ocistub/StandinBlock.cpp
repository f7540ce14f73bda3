// The anonymous blocks the stand-in server runs: assignments to placeholders, SELECT INTO
// placeholders and the opening of a cursor placeholder. Each assignment's expression and each cursor's query is compiled
// as a statement of its own over the block's text, its placeholders mapped to the block's.
#include "StandinSql.h"

#include <map>

namespace Standin {

namespace {

// A cursor column goes only into an opened cursor, never into a placeholder's value.
bool HasCursorColumn(const TSqlStatement& Query)
{
    for (const TColumnDesc& c : Query.Columns())
        if (c.Type == dtCursor)
            return true;
    return false;
}

// What SELECT wraps around an assignment's expression.
const std::string kSelect = "SELECT ";
const std::string kFromDual = " FROM DUAL";

struct TStep
{
    bool Open = false;         // OPEN :c FOR query
    bool Into = false;         // SELECT ... INTO :p, ... FROM ...; else :x := expression
    std::vector<size_t> Targets; // SELECT INTO: the placeholders its columns go into
    size_t Target = 0;         // the placeholder assigned or opened
    std::string Text;          // the statement that evaluates it
    size_t TextOffset = 0;     // where the expression or query starts in the block
    size_t Prefix = 0;         // bytes of Text before it
    std::vector<size_t> Slots; // the block's placeholder for each of the statement's
    std::unique_ptr<TSqlStatement> Compiled;
};

class TBlock : public TBlockStatement
{
public:
    TBlock(TSession& Session, std::vector<TPlaceholder> Placeholders, std::vector<TStep> Steps)
        : FSession(Session), FPlaceholders(std::move(Placeholders)), FSteps(std::move(Steps))
    {
    }
    bool IsQuery() const override { return false; }
    bool IsDdl() const override { return false; }
    const std::vector<TPlaceholder>& Placeholders() const override { return FPlaceholders; }
    const std::vector<TColumnDesc>& Columns() const override { return FNoColumns; }
    std::vector<TOutput>& Outputs() override { return FOutputs; }

    uint64_t Run(const std::vector<TValue>& Values) override
    {
        FOutputs.clear();
        // A target assigned earlier in the block reads as its new value.
        std::map<std::string, TValue> assigned;
        for (TStep& step : FSteps) {
            std::vector<TValue> inputs;
            for (size_t slot : step.Slots) {
                auto it = assigned.find(FPlaceholders[slot].Name);
                inputs.push_back(it != assigned.end() ? it->second : Values.at(slot));
            }
            if (!step.Compiled)
                step.Compiled = CompileStep(FSession, step);
            if (step.Into) {
                SelectInto(step, inputs, assigned);
                continue;
            }
            TOutput out;
            out.Slot = step.Target;
            if (step.Open) {
                step.Compiled->Run(inputs);
                out.Cursor = std::move(step.Compiled); // the next run compiles its own
                out.CursorText = step.Text;
            } else {
                step.Compiled->Run(inputs);
                std::vector<TValue> row;
                if (step.Compiled->Next(row) && !row.empty())
                    out.Value = row[0];
                step.Compiled->Close();
                out.Type = step.Compiled->Columns().at(0).Type;
                assigned[FPlaceholders[step.Target].Name] = out.Value;
            }
            FOutputs.push_back(std::move(out));
        }
        return 1;
    }
    bool Next(std::vector<TValue>& Row) override { return false; }
    void Close() override {}

    // Exactly one row: none is ORA-01403, more ORA-01422. A LOB column gives a locator of the
    // row when the query reads one table.
    void SelectInto(TStep& Step, const std::vector<TValue>& Inputs, std::map<std::string, TValue>& Assigned)
    {
        TSqlStatement& q = *Step.Compiled;
        q.Run(Inputs);
        std::vector<TValue> row, more;
        bool found = q.Next(row);
        std::vector<TStoredAt> at(row.size());
        std::vector<bool> stored(row.size());
        for (size_t i = 0; found && i < row.size(); ++i)
            stored[i] = q.StoredAt(i, at[i]);
        bool second = found && q.Next(more);
        q.Close();
        if (!found || second)
            throw EOra(found ? 1422 : 1403);
        for (size_t i = 0; i < Step.Targets.size(); ++i) {
            TOutput out;
            out.Slot = Step.Targets[i];
            out.Value = row.at(i);
            out.Type = q.Columns().at(i).Type;
            out.Stored = stored[i];
            out.At = at[i];
            Assigned[FPlaceholders[out.Slot].Name] = out.Value;
            FOutputs.push_back(std::move(out));
        }
    }

    // The step's statement; errors carry offsets into the block's text.
    static std::unique_ptr<TSqlStatement> CompileStep(TSession& Session, const TStep& Step)
    {
        try {
            return CompileQueryOrDml(Session, Step.Text, Tokenize(Step.Text), Step.Into);
        } catch (EOra& e) {
            size_t inner = e.Offset > Step.Prefix ? e.Offset - Step.Prefix : 0;
            size_t length = Step.Text.size() - Step.Prefix - (Step.Open || Step.Into ? 0 : kFromDual.size());
            e.Offset = Step.TextOffset + (inner < length ? inner : length);
            throw;
        }
    }

private:
    TSession& FSession;
    std::vector<TPlaceholder> FPlaceholders;
    std::vector<TStep> FSteps;
    std::vector<TColumnDesc> FNoColumns;
    std::vector<TOutput> FOutputs;
};

} // namespace

std::unique_ptr<TSqlStatement> CompileBlock(TSession& Session, const std::string& Text,
                                            const std::vector<TToken>& Tokens)
{
    // Anything but the two forms is PL/SQL the stand-in does not run.
    const EOra unimplemented(3001, {}, Tokens.front().Offset);
    std::vector<TPlaceholder> placeholders;
    std::vector<size_t> slotOf(Tokens.size(), 0);
    for (size_t i = 0; i < Tokens.size(); ++i)
        if (Tokens[i].Kind == tkPlaceholder) {
            slotOf[i] = placeholders.size();
            placeholders.push_back({Tokens[i].Text, Tokens[i].Quoted, Tokens[i].Offset});
        }
    // The end of the statement from token I: its ";" outside parentheses.
    auto statementEnd = [&](size_t I) {
        int depth = 0;
        for (; Tokens[I].Kind != tkEnd; ++I) {
            if (Tokens[I].Is("("))
                ++depth;
            else if (Tokens[I].Is(")"))
                --depth;
            else if (depth == 0 && Tokens[I].Is(";"))
                return I;
        }
        throw unimplemented;
    };
    std::vector<TStep> steps;
    size_t i = 1;
    while (!Tokens[i].Is("END")) {
        TStep step;
        size_t from = 0;
        if (Tokens[i].Is("SELECT")) {
            // SELECT list INTO :p, ... FROM ...: the query is the text with INTO and its
            // targets blanked out, so that offsets stay those of the block.
            size_t end = statementEnd(i);
            size_t into = i;
            int depth = 0;
            for (; into < end; ++into) {
                if (Tokens[into].Is("("))
                    ++depth;
                else if (Tokens[into].Is(")"))
                    --depth;
                else if (depth == 0 && (Tokens[into].Is("INTO") || Tokens[into].Is("FROM")))
                    break;
            }
            if (into == end || !Tokens[into].Is("INTO"))
                throw unimplemented;
            size_t k = into + 1;
            do {
                if (Tokens[k].Kind != tkPlaceholder)
                    throw unimplemented;
                step.Targets.push_back(slotOf[k]);
                placeholders[slotOf[k]].Output = true;
            } while (Tokens[++k].Is(",") && ++k);
            if (!Tokens[k].Is("FROM"))
                throw unimplemented;
            step.Into = true;
            step.TextOffset = Tokens[i].Offset;
            step.Text = Text.substr(step.TextOffset, Tokens[end].Offset - step.TextOffset);
            for (size_t b = Tokens[into].Offset; b < Tokens[k].Offset; ++b)
                step.Text[b - step.TextOffset] = ' ';
            for (size_t t = i; t < end; ++t)
                if (Tokens[t].Kind == tkPlaceholder && (t < into || t >= k))
                    step.Slots.push_back(slotOf[t]);
            step.Compiled = TBlock::CompileStep(Session, step);
            if (step.Compiled->Placeholders().size() != step.Slots.size() ||
                !step.Compiled->IsQuery() || HasCursorColumn(*step.Compiled))
                throw unimplemented;
            size_t columns = step.Compiled->Columns().size();
            if (columns != step.Targets.size())
                throw EOra(columns < step.Targets.size() ? 947 : 913, {}, Tokens[into].Offset);
            steps.push_back(std::move(step));
            i = end + 1;
            continue;
        }
        if (Tokens[i].Kind == tkPlaceholder && Tokens[i + 1].Is(":=")) {
            from = i + 2;
        } else if (Tokens[i].Is("OPEN") && Tokens[i + 1].Kind == tkPlaceholder &&
                   Tokens[i + 2].Is("FOR")) {
            step.Open = true;
            ++i;
            from = i + 2;
        } else {
            throw unimplemented;
        }
        step.Target = slotOf[i];
        placeholders[step.Target].Output = true;
        size_t end = statementEnd(from);
        if (end == from)
            throw unimplemented;
        step.TextOffset = Tokens[from].Offset;
        std::string inner = Text.substr(step.TextOffset, Tokens[end].Offset - step.TextOffset);
        step.Prefix = step.Open ? 0 : kSelect.size();
        step.Text = step.Open ? inner : kSelect + inner + kFromDual;
        for (size_t k = from; k < end; ++k)
            if (Tokens[k].Kind == tkPlaceholder)
                step.Slots.push_back(slotOf[k]);
        step.Compiled = TBlock::CompileStep(Session, step);
        if (step.Compiled->Placeholders().size() != step.Slots.size() ||
            step.Compiled->IsQuery() != true || (!step.Open && HasCursorColumn(*step.Compiled)))
            throw unimplemented;
        steps.push_back(std::move(step));
        i = end + 1;
    }
    // END [label] ;
    ++i;
    if (Tokens[i].Kind == tkName)
        ++i;
    if (steps.empty() || !Tokens[i].Is(";") || Tokens[i + 1].Kind != tkEnd)
        throw unimplemented;
    return std::make_unique<TBlock>(Session, std::move(placeholders), std::move(steps));
}

} // namespace Standin
