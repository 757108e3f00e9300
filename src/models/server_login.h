#pragma once

#include <QString>

// How a counter reaches the shop's database server, as typed at the first run. The password
// goes to the user's password file only; everything else makes the server's address.
struct ServerLogin
{
    QString host; // a name, an address, or the folder of a local server's socket
    int port = 5432;
    QString database;
    QString user;
    QString password;
};
