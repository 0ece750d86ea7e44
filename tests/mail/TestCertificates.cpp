/*
 * Drives the openssl program inside a temporary folder: MakeAuthority writes ca.key and ca.pem,
 * and Issue creates numbered server key and certificate pairs, either signed with those CA files
 * or self-signed. Every openssl run goes through Run, which turns any failure into a message. A
 * signed Issue needs MakeAuthority to have succeeded first, because it reads the CA files.
 */
#include "TestCertificates.h"

#include "TestFiles.h"

#include <QFile>
#include <QProcess>

// Output and errors are merged, so the message carries all openssl printed; success needs an exit
// within a minute, a normal exit and code 0.
QString TestCertificates::Run(const QStringList& arguments) {
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0)
        return QStringLiteral("openssl %1 failed: %2 %3")
            .arg(arguments.join(' '), openssl.errorString(),
                 QString::fromLocal8Bit(openssl.readAll()));
    return {};
}

// An unencrypted P-256 key and a self-signed certificate valid for two days, marked as a CA by
// critical basic constraints.
QString TestCertificates::MakeAuthority() {
    if (!dir_.isValid())
        return QStringLiteral("no temporary folder");
    return Run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                "-nodes", "-keyout", dir_.filePath("ca.key"), "-out", dir_.filePath("ca.pem"),
                "-days", "2", "-subj", "/CN=Orvanta Test CA", "-addext",
                "basicConstraints=critical,CA:TRUE", "-addext",
                "keyUsage=critical,keyCertSign,cRLSign"});
}

std::string TestCertificates::AuthorityPem() const {
    return orvtest::ReadBytes(dir_.filePath("ca.pem"));
}

TestCertificates::Issued TestCertificates::Issue(const QString& name, const QStringList& altNames,
                                                 bool selfSigned, QString& error) {
    // count_ is raised first, so the first pair is server1.pem and server1.key and later calls
    // never reuse a file.
    const QString stem = QStringLiteral("server%1").arg(++count_);
    Issued issued{dir_.filePath(stem + ".pem"), dir_.filePath(stem + ".key")};
    // The extension file is read only by the signing step below; a self-signed certificate gets
    // its subjectAltName through -addext instead.
    const QString extensions = dir_.filePath(stem + ".cnf");
    orvtest::WriteBytes(extensions, ("subjectAltName=" + altNames.join(',') +
                                     "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
                                        .toStdString());
    const QStringList key = {"-newkey",    "ec",      "-pkeyopt", "ec_paramgen_curve:prime256v1",
                             "-nodes",     "-keyout", issued.key, "-subj",
                             "/CN=" + name};
    // One req -x509 run makes the key and certificate together; the paths are returned even when
    // error is set.
    if (selfSigned) {
        error = Run(QStringList{"req", "-x509"} + key +
                    QStringList{"-out", issued.certificate, "-days", "2", "-addext",
                                "subjectAltName=" + altNames.join(',')});
        return issued;
    }
    // A request first, then signing it with the CA only if the request worked; -CAcreateserial
    // makes a serial file on the first signing.
    const QString request = dir_.filePath(stem + ".csr");
    error = Run(QStringList{"req"} + key + QStringList{"-out", request});
    if (error.isEmpty())
        error = Run({"x509", "-req", "-in", request, "-CA", dir_.filePath("ca.pem"), "-CAkey",
                     dir_.filePath("ca.key"), "-CAcreateserial", "-out", issued.certificate,
                     "-days", "2", "-extfile", extensions});
    return issued;
}
