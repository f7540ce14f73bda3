// The connection base of data-access components: open and close with their events, the login
// prompt switch and the list of clients (data sets) that use the connection.
#pragma once

#include "framework/Classes.h"

#include <functional>
#include <string>
#include <vector>

// (sender, user name, password): the handler may change both; the connection uses what it
// leaves in them.
using TLoginEvent =
    std::function<void(TObject* Sender, std::string& UserName, std::string& Password)>;

class TCustomConnection : public TComponent
{
public:
    explicit TCustomConnection(TComponent* AOwner);
    // A base destructor cannot reach the derived disconnect: a derived connection closes
    // itself in its own destructor.
    ~TCustomConnection() override;
    std::string ClassName() const override { return "TCustomConnection"; }

    bool Connected() { return GetConnected(); }
    // While the component is being loaded the value is kept and applied in Loaded.
    virtual void SetConnected(bool Value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    bool LoginPrompt() const { return FLoginPrompt; }
    void SetLoginPrompt(bool Value) { FLoginPrompt = Value; }

    void RegisterClient(TObject* Client);
    void UnRegisterClient(TObject* Client);
    int ClientCount() const { return static_cast<int>(FClients.size()); }
    TObject* Clients(int Index) const;
    const std::vector<TObject*>& ClientList() const { return FClients; }

    void Loaded() override;

    const TLoginEvent& OnLogin() const { return FOnLogin; }
    void SetOnLogin(TLoginEvent Value) { FOnLogin = std::move(Value); }
    const TNotifyEvent& BeforeConnect() const { return FBeforeConnect; }
    void SetBeforeConnect(TNotifyEvent Value) { FBeforeConnect = std::move(Value); }
    const TNotifyEvent& AfterConnect() const { return FAfterConnect; }
    void SetAfterConnect(TNotifyEvent Value) { FAfterConnect = std::move(Value); }
    const TNotifyEvent& BeforeDisconnect() const { return FBeforeDisconnect; }
    void SetBeforeDisconnect(TNotifyEvent Value) { FBeforeDisconnect = std::move(Value); }
    const TNotifyEvent& AfterDisconnect() const { return FAfterDisconnect; }
    void SetAfterDisconnect(TNotifyEvent Value) { FAfterDisconnect = std::move(Value); }

protected:
    virtual bool GetConnected() { return false; }
    virtual void DoConnect() {}
    virtual void DoDisconnect() {}
    // The connection's own events are not fired while it is being destroyed: their handlers
    // belong to an owner that may already be half gone.
    void FireEvent(const TNotifyEvent& Event);
    bool StreamedConnected() const { return FStreamedConnected; }

private:
    bool FLoginPrompt = true;
    bool FStreamedConnected = false;
    std::vector<TObject*> FClients;
    TLoginEvent FOnLogin;
    TNotifyEvent FBeforeConnect, FAfterConnect, FBeforeDisconnect, FAfterDisconnect;
};
