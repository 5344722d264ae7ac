#pragma once
// A second pair of connections to the ERP and the WMS with four queries that describe the item
// and carrier views. Created at start-up, closed; the integration works on the main window's
// own connections.
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "runtime/db/connection.h"
#include "runtime/db/query.h"

class TUniConnection : public runtime::db::connection {
public:
    std::string ProviderName;
};

class TdmConexao : public QObject {
public:
    explicit TdmConexao(QObject* parent = nullptr);
    ~TdmConexao() override;

    // The ten connection keys of "Varnel.ini" in the parent of the current folder, taken as
    // stored: the passwords stay in cipher text.
    void LerArquivoIni();
    // LerArquivoIni, then opens conTorvik and then conWMS.
    void ConexaoBaseDeDados();
    // Queries owned by the module, bound to its connections.
    runtime::db::query* NewQryTorvik();
    runtime::db::query* NewQryWMS();

    std::string AliasTorvik, ServidorTorvik, portaTorvik, usuarioTorvik, senhaTorvik;
    std::string AliasWMS, ServidorWMS, portaWMS, usuarioWMS, senhaWMS;

    TUniConnection conTorvik;
    TUniConnection conWMS;
    runtime::db::query qTorvikViewTransporte;
    runtime::db::query qTorvikViewItem;
    runtime::db::query qWMSViewTransporte;
    runtime::db::query qWMSViewItem;

private:
    std::vector<std::unique_ptr<runtime::db::query>> m_queries;
};

extern TdmConexao* dmConexao;
