#pragma once
#include <QString>

// What a store says of a change it was asked to make: done, or why not. Nothing of a change
// that was not done stays in the database.
//
// A refusal is a rule of the site saying no (the last operator with the Security right, a
// department still in use); its reason is in the operator's words. A failure is the database not
// taking the change; its reason is the engine's message, which is also kept apart for the log.
class TStoreResult {
public:
    static TStoreResult Done() { return TStoreResult(TOutcome::Done, {}, {}); }
    static TStoreResult Refused(const QString& reason) { return TStoreResult(TOutcome::Refused, reason, {}); }
    static TStoreResult Failed(const QString& engineError)
    {
        return TStoreResult(TOutcome::Failed, engineError, engineError);
    }

    bool Saved() const { return FOutcome == TOutcome::Done; }
    explicit operator bool() const { return Saved(); }
    bool IsRefusal() const { return FOutcome == TOutcome::Refused; }
    bool IsFailure() const { return FOutcome == TOutcome::Failed; }
    // Why not, for the operator; empty when done.
    QString Reason() const { return FReason; }
    // The database engine's message; empty when done or refused by a rule.
    QString EngineError() const { return FEngineError; }

private:
    enum class TOutcome { Done, Refused, Failed };
    TStoreResult(TOutcome outcome, const QString& reason, const QString& engineError)
        : FOutcome(outcome), FReason(reason), FEngineError(engineError)
    {
    }
    TOutcome FOutcome;
    QString FReason;
    QString FEngineError;
};
