#include "framework/DB.h"

#include <algorithm>

TCustomConnection::TCustomConnection(TComponent* AOwner) : TComponent(AOwner) {}

TCustomConnection::~TCustomConnection() = default;

void TCustomConnection::SetConnected(bool Value)
{
    if (ComponentState() & csReading) {
        FStreamedConnected = Value;
        return;
    }
    if (Value == GetConnected())
        return;
    if (Value) {
        FireEvent(FBeforeConnect);
        DoConnect();
        FireEvent(FAfterConnect);
    } else {
        FireEvent(FBeforeDisconnect);
        DoDisconnect();
        FireEvent(FAfterDisconnect);
    }
}

void TCustomConnection::FireEvent(const TNotifyEvent& Event)
{
    if (Event && !(ComponentState() & csDestroying))
        Event(this);
}

void TCustomConnection::RegisterClient(TObject* Client)
{
    FClients.push_back(Client);
}

void TCustomConnection::UnRegisterClient(TObject* Client)
{
    auto at = std::find(FClients.begin(), FClients.end(), Client);
    if (at != FClients.end())
        FClients.erase(at);
}

TObject* TCustomConnection::Clients(int Index) const
{
    if (Index < 0 || Index >= ClientCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FClients[static_cast<size_t>(Index)];
}

void TCustomConnection::Loaded()
{
    TComponent::Loaded();
    if (!FStreamedConnected)
        return;
    FStreamedConnected = false;
    if (ComponentState() & csDesigning) {
        // At design time a failing connect is shown, never raised into the loading.
        try {
            SetConnected(true);
        } catch (...) {
            ApplicationHandleCurrentException(this);
        }
        return;
    }
    SetConnected(true);
}
