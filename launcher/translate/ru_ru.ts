<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>MainWindow</name>
    <message>
        <source>start3</source>
        <translation>Запуск компонента</translation>
    </message>
    <message>
        <source>Initialization</source>
        <translation>Инициализация</translation>
    </message>
    <message>
        <source>Open package...</source>
        <translation>Открыть ресурс...</translation>
    </message>
    <message>
        <source>Open package... extract manifest</source>
        <translation>Открытие ресурса... извлечение манифеста</translation>
    </message>
    <message>
        <source>Open package... manifest ok</source>
        <translation>Открытие ресурса... манифест ок</translation>
    </message>
    <message>
        <source>Open package... put package to storege</source>
        <translation>Открытие ресурса... помещение ресурса в хранилище</translation>
    </message>
    <message>
        <source>Open package... put package to storege ok</source>
        <translation>Открытие ресурса... помещение ресурса в хранилище ок</translation>
    </message>
    <message>
        <source>OpenArchive failed %1</source>
        <translation>Не удается открыть архив %1</translation>
    </message>
    <message>
        <source>cannot copy file in storage %1</source>
        <translation>Ошибка копирования файла в хранилище %1</translation>
    </message>
    <message>
        <source>cannot create playtemp dir %1</source>
        <translation>Не удается создать директорию %1</translation>
    </message>
    <message>
        <source>cannot mkdir qz_storage</source>
        <translation>Ошибка создания каталога в хранилище</translation>
    </message>
    <message>
        <source>cannot remove %1</source>
        <translation>не удается удалить %1</translation>
    </message>
    <message>
        <source>cannot remove file in storage %1</source>
        <translation>Ошибка удаления файла в хранилище %1</translation>
    </message>
    <message>
        <source>copy players files failed</source>
        <translation>Ошибка копирования файлов плеера</translation>
    </message>
    <message>
        <source>extractAll failed  %1</source>
        <translation>Не удается извлеч файлы %1</translation>
    </message>
    <message>
        <source>extractFile failed</source>
        <translation>Не удается распаковать файл</translation>
    </message>
    <message>
        <source>file not exists %1</source>
        <translation>Файл не существует %1</translation>
    </message>
    <message>
        <source>file not open %1</source>
        <translation>Файл не может быть открыт %1</translation>
    </message>
    <message>
        <source>id not found in storage dir</source>
        <translation>файл id не найден каталоге хранилища</translation>
    </message>
    <message>
        <source>id.isEmpty path.isEmpty</source>
        <translation>id.isEmpty path.isEmpty</translation>
    </message>
    <message>
        <source>manifest not in zip</source>
        <translation>Манифест не найлен в архиве</translation>
    </message>
    <message>
        <source>please manual remove dir %1</source>
        <translation>Необходимо вручную удалить директорию %1</translation>
    </message>
    <message>
        <source>prepare %1 of %2 files</source>
        <translation>подготовлено %1 из %2 файлов</translation>
    </message>
    <message>
        <source>start failed</source>
        <translation>Неудачный старт</translation>
    </message>
    <message>
        <source>start package from storege...</source>
        <translation>Запуск ресурса из хранилища...</translation>
    </message>
    <message>
        <source>start package from storege... 1</source>
        <translation>Запуск ресурса из хранилища... 1</translation>
    </message>
    <message>
        <source>start package from storege... 2</source>
        <translation>Запуск ресурса из хранилища... 2</translation>
    </message>
    <message>
        <source>start package from storege... 3</source>
        <translation>Запуск ресурса из хранилища... 3</translation>
    </message>
    <message>
        <source>start package from storege... 4</source>
        <translation>Запуск ресурса из хранилища... 4</translation>
    </message>
    <message>
        <source>start package from storege... 5</source>
        <translation>Запуск ресурса из хранилища... 5</translation>
    </message>
    <message>
        <source>start package from storege... finish</source>
        <translation>Запуск ресурса из хранилища... успешно завершен</translation>
    </message>
    <message>
        <source>start package from storege... started</source>
        <translation>Запуск ресурса из хранилища... в процессе</translation>
    </message>
    <message>
        <source>%1 is playing; end it first</source>
        <translation>%1 уже запущен; сначала завершите его</translation>
    </message>
    <message>
        <source>the folder %1 is not yours; TMPDIR chooses another</source>
        <translation>каталог %1 принадлежит не вам; другой каталог задаёт переменная TMPDIR</translation>
    </message>
    <message>
        <source>storage dir not exists</source>
        <translation>каталог хранилища не существует</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>not correct parametrs</source>
        <translation>Неверные параметры</translation>
    </message>
    <message>
        <source>not correct parametrs not file not protocol</source>
        <translation>Неверные параметры (не файл и не протокол)</translation>
    </message>
    <message>
        <source>start3</source>
        <translation>Запуск компонента</translation>
    </message>
</context>
</TS>
