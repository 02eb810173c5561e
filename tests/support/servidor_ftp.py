#!/usr/bin/python3
"""FTP server for the tests of the update client.

Serves one folder on 127.0.0.1, on a free port that it prints alone on the first
line of its output ("PORTA <n>"), to the update account and to the same account in
the proxy style ("<user>@127.0.0.1"). Passive and active mode are both allowed.

  --pasta DIR    folder served (read only)
  --fecha NAME   the RETR of NAME sends the first block, then drops the control
                 and the data connection without a reply
  --trava NAME   the RETR of NAME answers 150 and then sends nothing, ever
  --usuario U / --senha S   the account (defaults: the update account)
  --somente-proxy   serve the proxy-style account only
  --sem-quit     QUIT is never answered (a server that hangs at the goodbye)

The server runs until it is killed.
"""
import argparse
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

BLOCO = 32768


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--pasta", required=True)
    p.add_argument("--fecha", action="append", default=[])
    p.add_argument("--trava", action="append", default=[])
    p.add_argument("--usuario", default="NKE_bumtloRPMDI")
    p.add_argument("--senha", default="BRONkestu417")
    p.add_argument("--somente-proxy", action="store_true")
    p.add_argument("--sem-quit", action="store_true")
    args = p.parse_args()

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    pasta = os.path.abspath(args.pasta)
    autorizador = DummyAuthorizer()
    if not args.somente_proxy:
        autorizador.add_user(args.usuario, args.senha, pasta, perm="elr")
    autorizador.add_user(args.usuario + "@127.0.0.1", args.senha, pasta, perm="elr")

    fecha = set(args.fecha)
    trava = set(args.trava)

    class Derrubada(object):
        """Producer that hands out one block and then drops both connections."""

        def __init__(self, manipulador, arquivo):
            self.manipulador = manipulador
            self.arquivo = arquivo
            self.enviou = False

        def more(self):
            if not self.enviou:
                self.enviou = True
                return self.arquivo.read(BLOCO)
            # No reply, no orderly end of transfer: the sockets just close.
            self.arquivo.close()
            self.manipulador.ioloop.call_later(0, self.manipulador.close)
            canal = self.manipulador.data_channel
            if canal is not None:
                canal._resp = ()
                canal.socket.close()
            return b""

    class Manipulador(FTPHandler):
        # Blocks go through the producers (no sendfile), so the client sees many.
        use_sendfile = False
        auth_failed_timeout = 0
        permit_foreign_addresses = False

        def ftp_QUIT(self, line):
            if args.sem_quit:
                return None
            return FTPHandler.ftp_QUIT(self, line)

        def ftp_RETR(self, file):
            nome = os.path.basename(file)
            if nome in trava:
                self.respond("150 File status okay. About to open data connection.")
                return None
            if nome in fecha:
                try:
                    arquivo = open(file, "rb")
                except OSError as erro:
                    self.respond("550 %s." % erro.strerror)
                    return None
                self.push_dtp_data(Derrubada(self, arquivo), isproducer=True, cmd="RETR")
                return file
            return FTPHandler.ftp_RETR(self, file)

    Manipulador.authorizer = autorizador
    Manipulador.banner = "Servidor de testes pronto."
    servidor = FTPServer(("127.0.0.1", 0), Manipulador)
    print("PORTA %d" % servidor.address[1], flush=True)
    servidor.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
