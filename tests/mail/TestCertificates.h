#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

// A throwaway certificate authority and server certificates signed by it, made
// with the openssl program in a folder of their own, for a server on loopback that
// the client is to trust only through its test trust store.
class TestCertificates {
public:
    struct Issued {
        QString certificate; // PEM file
        QString key;         // PEM file
    };

    // Makes the CA; empty when that worked, otherwise why not.
    QString MakeAuthority();
    // The CA's certificate, as PEM text, for the client's trust store.
    std::string AuthorityPem() const;
    // A server certificate for the names given ("DNS:localhost", "IP:127.0.0.1"),
    // signed by the CA, or self-signed; error says why when it could not be made.
    Issued Issue(const QString& name, const QStringList& altNames, bool selfSigned, QString& error);

private:
    QString Run(const QStringList& arguments);

    QTemporaryDir dir_;
    int count_ = 0;
};
