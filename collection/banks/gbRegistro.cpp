// The one registration list of the bank-slip plug-ins of this subsystem, in the order the
// modules register. Each bank module gives one register_TgbBancoNNN() that registers its class
// with runtime::RegisterClass and adds it here.
#include <mutex>

#include "collection/host/gbPlugin.h"

void install_collection_host();  // collection/host/gbHost.cpp
void register_TgbBanco001();     // gbCob001.cpp
void register_TgbBanco033();     // gbCob033.cpp
void register_TgbBanco237();     // gbCob237.cpp
void register_TgbBanco044();     // gbCob044.cpp
void register_TgbBanco074();     // gbCob074.cpp
void register_TgbBanco224();     // gbCob224.cpp
void register_TgbBanco246();     // gbCob246.cpp
void register_TgbBanco104();     // gbCob104.cpp
void register_TgbBanco041();     // gbCob041.cpp
void register_TgbBanco085();     // gbCob085.cpp
void register_TgbBanco341();     // gbCob341.cpp
void register_TgbBanco004();     // gbCob004.cpp
void register_TgbBanco038();     // gbCob038.cpp
void register_TgbBanco151();     // gbCob038.cpp
void register_TgbBanco244();     // gbCob038.cpp
void register_TgbBanco021();     // gbCob021.cpp
void register_TgbBanco320();     // gbCob320.cpp
void register_TgbBanco745();     // gbCob745.cpp
void register_TgbBanco394();     // gbCob394.cpp
void register_TgbBanco353();     // gbCob353.cpp
void register_TgbBanco643();     // gbCob643.cpp
void register_TgbBanco422();     // gbCob422.cpp
void register_TgbBanco389();     // gbCob389.cpp
void register_TgbBanco479();     // gbCob479.cpp
void register_TgbBanco291();     // gbCob291.cpp
void register_TgbBanco748();     // gbCob748.cpp
void register_TgbBanco356();     // gbCob356.cpp
void register_TgbBanco275();     // gbCob275.cpp
void register_TgbBanco347();     // gbCob347.cpp
void register_TgbBanco637();     // gbCob637.cpp
void register_TgbBanco707();     // gbCob707.cpp
void register_TgbBanco633();     // gbCob633.cpp
void register_TgbBanco653();     // gbCob653.cpp
void register_TgbBanco655();     // gbCob655.cpp
void register_TgbBanco604();     // gbCob604.cpp
void register_TgbBanco739();     // gbCob739.cpp
void register_TgbBanco399();     // gbCob399.cpp
void register_TgbBanco999();     // gbCob999.cpp
void register_TgbBanco756();     // gbCob756.cpp
void register_TgbBanco409();     // gbCob409.cpp
void register_TgbBanco453();     // gbCob453.cpp

void register_collection_plugins()
{
    static std::once_flag once;
    std::call_once(once, [] {
        install_collection_host();
        register_TgbBanco001();
        register_TgbBanco033();
        register_TgbBanco237();
        register_TgbBanco044();
        register_TgbBanco074();
        register_TgbBanco224();
        register_TgbBanco246();
        register_TgbBanco104();
        register_TgbBanco041();
        register_TgbBanco085();
        register_TgbBanco341();
        register_TgbBanco004();
        register_TgbBanco038();
        register_TgbBanco151();
        register_TgbBanco244();
        register_TgbBanco021();
        register_TgbBanco320();
        register_TgbBanco745();
        register_TgbBanco394();
        register_TgbBanco353();
        register_TgbBanco643();
        register_TgbBanco422();
        register_TgbBanco389();
        register_TgbBanco479();
        register_TgbBanco291();
        register_TgbBanco748();
        register_TgbBanco356();
        register_TgbBanco275();
        register_TgbBanco347();
        register_TgbBanco637();
        register_TgbBanco707();
        register_TgbBanco633();
        register_TgbBanco653();
        register_TgbBanco655();
        register_TgbBanco604();
        register_TgbBanco739();
        register_TgbBanco399();
        register_TgbBanco999();
        register_TgbBanco756();
        register_TgbBanco409();
        register_TgbBanco453();
    });
}
