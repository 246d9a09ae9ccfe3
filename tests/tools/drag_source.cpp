// Stands in for a file manager in the X display tests: a window titled
// "DragSource" whose mouse press drags the files named on the command line
// (an argument holding "://" is an address, offered as it is), and one web
// address, which the viewer must leave out, as text/uri-list.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

QList<QUrl> offered;

class Source : public QWidget {
protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setUrls(offered);
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        QString argument = QString::fromLocal8Bit(argv[i]);
        offered.append(argument.contains("://") ? QUrl(argument) : QUrl::fromLocalFile(argument));
    }
    offered.append(QUrl("http://example.invalid/remote.gif"));
    Source source;
    source.setWindowTitle("DragSource");
    source.setGeometry(620, 420, 160, 160);
    source.show();
    return app.exec();
}
